// The real executable's command line and script, fed what a careless user or a broken tool would
// give it: a bad flag or a bad script line ends the run at once with exit code 2 and a message on
// stderr that names the problem (never a crash, never a hang); odd but well-formed commands run.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "GameProcess.h"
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
        {{"--fps", "0"}, "--fps takes a whole number from 1 to 1000"},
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
        {{"--window", "-640x1136"}, "--window takes"},
        {{"--quit-after", "0"}, "--quit-after takes a positive"},
        {{"--quit-after", "-1"}, "--quit-after takes"},
        {{"--quit-after", "nan"}, "--quit-after takes"},
        {{"--quit-after", "inf"}, "--quit-after takes"},
        {{"--quit-after", "1e999"}, "--quit-after takes"},
        {{"--quit-after", "5s"}, "--quit-after takes"},
        {{"--script"}, "--script needs a file"},
        {{"--data-dir"}, "--data-dir needs a directory"},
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
        {"very long line of digits", "1" + std::string(1 << 20, '0') + " quit", "line 3: a time in seconds"},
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

// Commands that are well formed but odd: touches at absurd points and without a finger down,
// extreme tilts, repeated background and foreground, a key the game has no use for, bounds of the
// int range, CRLF line ends. The run reaches the game, plays, and quits with 0.
TEST(HeadlessCli, OddButWellFormedCommandsRunToTheEnd) {
    TempDir data;
    const std::string script =
        "0 up 5 5\r\n"             // a finger lifts that never touched
        "0 move 5 5\n"
        "0 cancel 5 5\n"
        "0.1 key back\n"           // the intro ignores it
        "0.2 key volume_up\n"
        "0.3 set Gun int -2147483648\n"
        "0.3 set Gun int 2147483647\n"
        "0.3 set Hero_Select int 77\n"  // no such candy
        "0.3 set Ad_Url string javascript:alert(1)\n"
        "1 tap nan nan\n"
        "1.2 tap 1e39 -1e39\n"
        "1.4 down inf -inf\n"
        "1.5 up 320 550\n"
        "3.5 tap 320 550  # the play button\n"
        "4.3 tap 320 300\n"        // the first tap of the run
        "4.4 tilt nan\n"
        "4.6 tilt inf\n"
        "4.8 tilt -inf\n"
        "5.0 tilt 1e9\n"
        "5.2 tilt -1e9\n"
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
}

}  // namespace
