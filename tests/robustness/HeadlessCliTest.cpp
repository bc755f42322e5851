// The real executable's command line and script, fed what a careless user or a broken tool would
// give it: a bad flag or a bad script line ends the run at once with exit code 2 and a message on
// stderr that names the problem (never a crash, never a hang); odd but well-formed commands run.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "GameProcess.h"
#include "host/Options.h"
#include "support/TempDir.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(HeadlessCli, BadFlagsExitWithTwoAndSayWhy) {
    TempDir data;
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"-x"}, "unknown option -x"},
        {{""}, "unknown option"},
        {{"headless"}, "unknown option headless"},
        {{"--fps"}, "--fps needs a number"},
        {{"--fps", "0"}, "--fps takes a whole number from 4 to 1000"},
        {{"--fps", "3"}, "--fps takes"},  // a step of 1/3 s: more than a replay takes
        {{"--fps", "1001"}, "--fps takes"},
        {{"--fps", "-60"}, "--fps takes"},
        {{"--fps", "60.5"}, "--fps takes"},
        {{"--fps", "abc"}, "--fps takes"},
        {{"--fps", ""}, "--fps takes"},
        {{"--fps", "99999999999999999999999"}, "--fps takes"},
        {{"--seed", "-1"}, "--seed takes a non-negative whole number"},
        {{"--seed", "7x"}, "--seed takes"},
        {{"--seed"}, "--seed needs a number"},
        {{"--window", "640"}, "--window takes WIDTHxHEIGHT"},
        {{"--window", "0x0"}, "--window takes"},
        {{"--window", "x1136"}, "--window takes"},
        {{"--window", "640x"}, "--window takes"},
        {{"--window", "640X1136"}, "--window takes"},
        {{"--window", "15x1136"}, "--window takes"},
        {{"--window", "640x99999"}, "--window takes"},
        {{"--window", "16384x16384"}, "--window takes WIDTHxHEIGHT in pixels, each from 16 to 8192"},
        {{"--window", "+640x1136"}, "--window takes"},
        {{"--window", "-640x1136"}, "--window takes"},
        {{"--quit-after", "0"}, "--quit-after takes a positive"},
        {{"--quit-after", "-1"}, "--quit-after takes"},
        {{"--quit-after", "nan"}, "--quit-after takes"},
        {{"--quit-after", "inf"}, "--quit-after takes"},
        {{"--quit-after", "1e999"}, "--quit-after takes"},
        {{"--quit-after", "5s"}, "--quit-after takes"},
        {{"--script"}, "--script needs a file"},
        {{"--data-dir"}, "--data-dir needs a directory"},
        {{"--data-dir", ""}, "--data-dir takes a directory, not an empty word"},  // not the player's store
        {{"--media-dir", ""}, "--media-dir takes a directory"},
        // A folder without the game's media once played invisibly (headless) or opened a black window.
        {{"--media-dir", "/nonexistent"}, "--media-dir: the media folder /nonexistent does not hold the game's media"},
        {{"--media-dir", "/tmp"}, "--media-dir: the media folder /tmp does not hold the game's media"},
        {{"--record", ""}, "--record takes a file"},
        {{"--log-level"}, "--log-level needs debug, info, warning or error"},
        {{"--log-level", "verbose"}, "--log-level takes debug, info, warning or error"},
        {{"--log-level", "DEBUG"}, "--log-level takes"},
        {{"--ad-list-url", "file:///etc/passwd"}, "--ad-list-url takes an http:// or https:// URL"},
        {{"--ad-config-url", ""}, "--ad-config-url takes an http"},
        {{"--ad-list-url"}, "--ad-list-url needs a URL"},
        {{"--ads"}, "--ads needs test or none"},
        {{"--ads", "Test"}, "--ads takes test or none"},
        {{"--ads", ""}, "--ads takes test or none"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--headless", "--data-dir", data.path()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const GameExit run = runGame(args, 20);
        EXPECT_TRUE(run.exitedWith(2)) << run.describe();
        EXPECT_TRUE(contains(run.err, c.message)) << run.err;
        EXPECT_TRUE(contains(run.err, "Usage: tavrilo-candy")) << run.err;
        EXPECT_FALSE(run.reportedAFault()) << run.err;
        EXPECT_EQ(run.out, "") << "the game must not start";
    }
}

// Each flag of the table, given where its row says it has no meaning (the window, a headless
// run, a replay), is refused there with exit 2 and a message naming it: never silently ignored
// (the window once ignored --script, even for a missing file, --fps and --online).
TEST(HeadlessCli, EveryFlagIsRefusedWhereItsHostCannotHonourIt) {
    TempDir data;
    // A value each flag would take; a flag added to the table needs one here.
    const std::map<std::string, std::string> sample = {
        {"script", data.file("no-such-script.txt")}, {"fps", "30"}, {"seed", "3"}, {"window", "540x960"},
        {"data-dir", data.path()}, {"media-dir", data.path()}, {"log-level", "debug"},
        {"ad-config-url", "http://127.0.0.1:9/c.xml"}, {"ad-list-url", "http://127.0.0.1:9/l.xml"},
        {"ads", "test"}, {"quit-after", "1"}, {"record", data.file("session.txt")},
        {"replay", data.file("no-such-recording.txt")},
    };
    struct Where {
        host::Host host;
        std::vector<std::string> args;
    };
    const Where hosts[] = {
        {host::kWindow, {}},
        {host::kHeadless, {"--headless"}},
        {host::kReplay, {"--replay", data.file("no-such-recording.txt")}},
    };
    std::map<host::Host, std::vector<std::string>> refused;
    for (const host::Flag& flag : host::flagTable()) {
        const std::string name = flag.name;
        if (name == "headless" || name == "replay") continue;  // these choose the host
        if (flag.valueName) {
            ASSERT_TRUE(sample.count(name)) << "no sample value for --" << name;
        }
        for (const Where& where : hosts) {
            const std::string refusal = host::refusalFor(flag, where.host);
            if (refusal.empty()) continue;
            std::vector<std::string> args = where.args;
            args.push_back("--" + name);
            if (flag.valueName) args.push_back(sample.at(name));
            SCOPED_TRACE(::testing::PrintToString(args));
            const GameExit run = runGame(args, 20);
            EXPECT_TRUE(run.exitedWith(2)) << run.describe();
            EXPECT_TRUE(contains(run.err, "tavrilo-candy: --" + name + " is not used in " + host::hostName(where.host)))
                << run.err.substr(0, 300);
            EXPECT_EQ(run.out, "") << "the game must not start";
            refused[where.host].push_back(name);
        }
    }
    using Names = std::vector<std::string>;
    EXPECT_EQ((Names{"script", "fps", "online"}), refused[host::kWindow]);
    EXPECT_EQ((Names{}), refused[host::kHeadless]);
    EXPECT_EQ((Names{"script", "fps", "seed", "window", "ad-config-url", "ad-list-url", "ads", "autoplay", "online"}),
              refused[host::kReplay]);
}

// The window takes --window up to its display's size (SDL's dummy display here; headless screens
// are bounded by 8192 alone): a larger one is refused with exit 2 naming it, before the game
// starts, where it once opened a window past the screen's edges.
TEST(HeadlessCli, TheWindowRefusesASizeLargerThanItsDisplay) {
    TempDir data;
    struct Case {
        const char* size;
        bool refused;
    };
    const Case cases[] = {{"8192x16", true}, {"16x8192", true}, {"8192x8192", true}, {"320x240", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<std::string> args = {"--data-dir", data.path(), "--window", c.size, "--quit-after", "0.5",
                                         "--ad-config-url", "http://127.0.0.1:9/c.xml", "--ad-list-url",
                                         "http://127.0.0.1:9/l.xml", "--event-log"};
        const GameExit run = runGame(args, 30);
        EXPECT_EQ(c.refused, contains(run.err, std::string("tavrilo-candy: --window ") + c.size +
                                                   " is larger than the display (")) << run.err;
        if (c.refused) {
            EXPECT_TRUE(run.exitedWith(2)) << run.describe();
            EXPECT_EQ(run.out, "") << "the game must not start";
        } else {
            EXPECT_TRUE(run.exitedWith(0)) << run.describe();
        }
        EXPECT_FALSE(run.reportedAFault()) << run.err;
    }
}

// The window refuses a folder without the game's media as headless does, before any window opens.
TEST(HeadlessCli, TheWindowRefusesAMediaFolderWithoutTheGamesMedia) {
    TempDir data;
    const GameExit run = runGame({"--data-dir", data.path(), "--media-dir", data.path(), "--quit-after", "0.5"}, 30);
    EXPECT_TRUE(run.exitedWith(2)) << run.describe();
    EXPECT_TRUE(contains(run.err, "--media-dir: the media folder " + data.path() + " does not hold the game's media"))
        << run.err;
    EXPECT_FALSE(run.reportedAFault()) << run.err;
}

TEST(HeadlessCli, AScriptThatCannotBeReadExitsWithTwo) {
    TempDir data;
    for (const std::string& path : {data.file("no-such-script.txt"), data.path()}) {
        SCOPED_TRACE(path);
        std::vector<std::string> args = localRun(data.path());
        args.insert(args.end(), {"--script", path, "--event-log"});
        const GameExit run = runGame(args, 20);
        EXPECT_TRUE(run.exitedWith(2)) << run.describe();
        EXPECT_TRUE(contains(run.err, "cannot read script")) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST(HeadlessCli, BadScriptLinesExitWithTwoNamingTheLine) {
    TempDir data;
    struct Case {
        const char* what;
        std::string line;  // becomes line 3, after a comment and a good line
        const char* message;
    };
    const std::vector<Case> cases = {
        {"time not a number", "soon tap 1 2", "line 3: a time in seconds"},
        {"negative time", "-1 quit", "line 3: a time in seconds"},
        {"NaN time (would never come due)", "nan quit", "line 3: a time in seconds"},
        {"infinite time", "inf quit", "line 3: a time in seconds"},
        {"time beyond double", "1e999 quit", "line 3: a time in seconds"},
        {"time with a unit", "5s quit", "line 3: a time in seconds"},
        {"time with an embedded NUL", std::string("1\0 quit", 7), "line 3: a time in seconds"},
        {"binary junk", "\x01\x02\xff\xfe", "line 3: a time in seconds"},
        {"time alone", "1.5", "line 3: a command follows the time"},
        {"unknown command", "1 jump 3", "line 3: unknown command jump"},
        {"command in capitals", "1 TAP 1 2", "line 3: unknown command TAP"},
        {"tap without y", "1 tap 10", "line 3: tap takes 2 argument(s)"},
        {"tap with three numbers", "1 tap 10 20 30", "line 3: tap takes X Y"},
        {"tap with words", "1 tap x y", "line 3: tap takes X Y"},
        {"move with a trailing unit", "1 move 10 20px", "line 3: move takes X Y"},
        {"tilt without a value", "1 tilt", "line 3: tilt takes 1 argument(s)"},
        {"tilt not a number", "1 tilt left", "line 3: tilt takes the x acceleration"},
        {"key without a name", "1 key", "line 3: key takes 1 argument(s)"},
        {"key in capitals", "1 key ENTER", "line 3: key takes one of back, enter, space, menu, left, right, up, down"},
        {"a host key (mute)", "1 key m", "line 3: key takes one of"},
        {"a window key (full screen)", "1 key f11", "line 3: key takes one of"},
        {"key with words after it", "1 key enter extra", "line 3: key takes one of"},
        {"screenshot with a stray quote", "1 screenshot \"a.png", "line 3: screenshot takes a file name"},
        {"screenshot of empty quotes", "1 screenshot \"\"", "line 3: screenshot takes a file name"},
        {"screenshot without a path", "1 screenshot", "line 3: screenshot takes 1 argument(s)"},
        {"quit with words after it", "1 quit now", "line 3: quit takes no arguments"},
        {"background with words after it", "1 background 5", "line 3: background takes no arguments"},
        {"set without a value", "1 set Gun int", "line 3: set takes 3 argument(s)"},
        {"set of an unknown type", "1 set Gun float 1.5", "line 3: set KEY bool|int|string VALUE"},
        {"set int of a word", "1 set Gun int many", "line 3: an int VALUE is a whole number"},
        {"set int past the int range", "1 set Gun int 99999999999", "line 3: an int VALUE"},
        {"set int below the int range", "1 set Gun int -2147483649", "line 3: an int VALUE"},
        {"set int with a fraction", "1 set Gun int 1.5", "line 3: an int VALUE"},
        {"set bool of a word", "1 set Sound bool maybe", "line 3: a bool VALUE is true, false, 1 or 0"},
        {"a time of a day or more", "86400 quit", "line 3: a time in seconds (from 0, below a day"},
        {"a time that would never come", "1e308 quit", "line 3: a time in seconds"},
        {"hexadecimal time", "0x10 quit", "line 3: a time in seconds"},
        {"long line of digits", "1" + std::string(1 << 19, '0') + " quit", "line 3: a time in seconds"},
        {"a line over 1 MiB", "1 set K string " + std::string(1 << 20, 'x'), "line 3: longer than 1048576 bytes"},
        {"NaN touch", "1 tap nan nan", "line 3: tap takes X Y in canvas points, each from -1000000 to 1000000"},
        {"infinite touch", "1 down inf -inf", "line 3: down takes X Y"},
        {"touch beyond a float", "1 tap 1e39 -1e39", "line 3: tap takes X Y"},
        {"touch beyond the bound", "1 move 1000001 0", "line 3: move takes X Y"},
        {"NaN tilt", "1 tilt nan", "line 3: tilt takes the x acceleration in g, from -100 to 100"},
        {"infinite tilt", "1 tilt -inf", "line 3: tilt takes the x acceleration"},
        {"huge tilt", "1 tilt 1e9", "line 3: tilt takes the x acceleration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeWholeFile(data.file("script.txt"), "# a comment\n0.5 tap 10 10\n" + c.line + "\n9 quit\n");
        std::vector<std::string> args = localRun(data.path());
        args.insert(args.end(), {"--script", data.file("script.txt"), "--event-log"});
        const GameExit run = runGame(args, 20);
        EXPECT_TRUE(run.exitedWith(2)) << run.describe();
        EXPECT_TRUE(contains(run.err, c.message)) << run.err.substr(0, 2000);
        EXPECT_FALSE(run.reportedAFault()) << run.err.substr(0, 2000);
        EXPECT_EQ(run.out, "") << "the game must not start";
    }
}

// Commands that are well formed but odd: touches at the bounds' edge and without a finger down,
// tilts at the bounds, repeated background and foreground, a key the game has no use for, bounds
// of the int range, CRLF line ends. The run reaches the game, plays, and quits with 0.
TEST(HeadlessCli, OddButWellFormedCommandsRunToTheEnd) {
    TempDir data;
    const std::string script =
        "0 up 5 5\r\n"             // a finger lifts that never touched
        "0 move 5 5\n"
        "0 cancel 5 5\n"
        "0.1 key back\n"           // the intro ignores it
        "0.2 key menu\n"          // a key the game has no use for
        "0.3 set Gun int -2147483648\n"
        "0.3 set Gun int 2147483647\n"
        "0.3 set Hero_Select int 77\n"  // no such candy
        "0.3 set Ad_Url string javascript:alert(1)\n"
        "1.2 tap 999999 -1e6\n"
        "1.5 up 320 550\n"
        "3.5 tap 320 550  # the play button\n"
        "4.3 tap 320 300\n"        // the first tap of the run
        "5.0 tilt 100\n"
        "5.2 tilt -100\n"
        "5.4 tilt 1e-320\n"
        "5.6 background\n"
        "5.6 background\n"
        "5.7 foreground\n"
        "5.7 foreground\n"
        "6 key back\n"
        "7 quit\n";
    const GameExit run = runScript(data, script);
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    EXPECT_FALSE(run.reportedAFault()) << run.err;
    const std::vector<std::string> events = eventBodiesOf(run.out);
    auto has = [&](const std::string& body) { return hasEventBody(events, body); };
    EXPECT_TRUE(has("scene Scene_MainMenu"));
    EXPECT_TRUE(has("scene Scene_MainGame")) << run.out;
    EXPECT_TRUE(has("set Gun 2147483647"));
    EXPECT_TRUE(has("set Ad_Url \"javascript:alert(1)\""));
    for (const std::string& e : events) EXPECT_NE(e.rfind("openurl", 0), 0u) << e;
}

// A screenshot that cannot be written whole is an error: the run stops there with exit status 1
// and a message naming the path, and no part of a file is left behind. A good one is a PNG.
TEST(HeadlessCli, AScreenshotThatCannotBeWrittenWholeEndsTheRunWithOne) {
    TempDir data;
    struct Case {
        const char* what;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"a folder that does not exist", data.file("no-such-dir/shot.png")},
        {"a folder", data.path()},
        {"a full disk", "/dev/full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GameExit run = runScript(data, "1 screenshot " + c.path + "\n2 set Gun int 5\n3 quit\n");
        EXPECT_TRUE(run.exitedWith(1)) << run.describe();
        EXPECT_TRUE(contains(run.err, "screenshot " + c.path + " could not be written")) << run.err;
        EXPECT_FALSE(contains(run.out, "set Gun 5")) << "the run went on";
        EXPECT_FALSE(run.reportedAFault()) << run.err;
    }
    EXPECT_FALSE(std::ifstream(data.file("no-such-dir/shot.png")).good());

    const GameExit good = runScript(data, "1 screenshot " + data.file("shot.png") + "\n1.5 quit\n");
    ASSERT_TRUE(good.exitedWith(0)) << good.describe();
    const std::string png = readWholeFile(data.file("shot.png"));
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND") << "written whole";

    // Before the first frame nothing is on the screen: refused naming the line, no picture written.
    const GameExit early = runScript(data, "# first\n0 screenshot " + data.file("early.png") + "\n1 quit\n");
    EXPECT_TRUE(early.exitedWith(2)) << early.describe();
    EXPECT_TRUE(contains(early.err, "line 2: a screenshot at 0 s comes before the first frame")) << early.err;
    EXPECT_FALSE(std::ifstream(data.file("early.png")).good());

    // The rest of the line is the name, blanks kept; double quotes around it are not part of it.
    const GameExit spaced = runScript(data, "1 screenshot " + data.file("a b.png") + "\n1 screenshot \"" +
                                                data.file("c  d.png") + "\"\n1.5 quit\n");
    ASSERT_TRUE(spaced.exitedWith(0)) << spaced.describe();
    EXPECT_GT(readWholeFile(data.file("a b.png")).size(), 8u);
    EXPECT_GT(readWholeFile(data.file("c  d.png")).size(), 8u);
    EXPECT_FALSE(std::ifstream(data.file("\"c  d.png\"")).good());
}

}  // namespace

namespace {

// --log-level: the least severe stderr line written. A replay writes a debug line (its folder);
// a headless run whose ad servers refuse writes info lines (the failed downloads). The replay is
// not asked for those: it never waits, so its last frame can come before a download has failed
// (seen under AddressSanitizer on two busy cores), while the headless run's game time does not
// outrun real time as long as a download is under way.
TEST(HeadlessCli, TheLogLevelChoosesTheLeastSevereLineWritten) {
    TempDir dir;
    const std::string refused[] = {"--ad-config-url", "http://127.0.0.1:9/c.xml", "--ad-list-url",
                                   "http://127.0.0.1:9/l.xml"};
    writeWholeFile(dir.file("r.txt"),
                   "tavrilo-candy recording 1\nseed 3\nscreen 640 1136\n"
                   "option --ad-config-url \"http://127.0.0.1:9/c.xml\"\noption --ad-list-url \"http://127.0.0.1:9/l.xml\"\n"
                   "inputs\n0 step 0.25\n1 step 0.25\n2 step 0.25\n3 step 0.25\nend 4\n");
    struct Case {
        const char* level;  // null: not given
        bool debug, info;
    };
    const Case cases[] = {{nullptr, false, true}, {"debug", true, true}, {"info", false, true},
                          {"warning", false, false}, {"error", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level ? c.level : "(default)");
        std::vector<std::string> level;
        if (c.level) level = {"--log-level", c.level};

        std::vector<std::string> replay = {"--replay", dir.file("r.txt")};
        replay.insert(replay.end(), level.begin(), level.end());
        const GameExit replayed = runGame(replay, 20);
        ASSERT_TRUE(replayed.exitedWith(0)) << replayed.describe();
        EXPECT_EQ(c.debug, contains(replayed.err, "D/replay: the replay's data folder is")) << replayed.err;
        if (!c.info) EXPECT_FALSE(contains(replayed.err, "I/")) << replayed.err;

        TempDir data;
        std::vector<std::string> headless = {"--headless", "--data-dir", data.path(), "--quit-after", "4"};
        headless.insert(headless.end(), std::begin(refused), std::end(refused));
        headless.insert(headless.end(), level.begin(), level.end());
        const GameExit run = runGame(headless, 20);
        ASSERT_TRUE(run.exitedWith(0)) << run.describe();
        EXPECT_EQ(c.info, contains(run.err, "I/download: http://127.0.0.1:9/c.xml not downloaded")) << run.err;
        if (!c.debug) EXPECT_FALSE(contains(run.err, "D/")) << run.err;
    }
}

}  // namespace
