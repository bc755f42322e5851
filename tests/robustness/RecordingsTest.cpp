// Recordings through the real executable: a script with odd numbers is refused or records and
// replays to the same event log; a recording from anyone is data (no path, no output file, no
// data folder, no unbounded value, no line or file size that costs memory); a replay runs in a
// temporary folder of its own, gone when it ends, and one left by a killed replay is removed by
// the next start.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "GameProcess.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> withoutDownloads(const std::string& log) {
    std::vector<std::string> lines;
    for (const std::string& body : eventBodiesOf(log)) {
        if (body.rfind("download ", 0) != 0) lines.push_back(body);
    }
    return lines;
}

// Every file under dir with its bytes.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) files[entry.path().string()] = readWholeFile(entry.path().string());
    }
    return files;
}

std::vector<std::string> replayFoldersIn(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("tavrilo-replay-", 0) == 0) found.push_back(name);
    }
    return found;
}

const std::string kHead =
    "tavrilo-candy recording 1\nseed 3\nscreen 640 1136\n"
    "option --ad-config-url \"http://127.0.0.1:9/c.xml\"\noption --ad-list-url \"http://127.0.0.1:9/l.xml\"\n";

TEST(Recordings, AScriptWithOddNumbersIsRefusedOrRecordedAndReplayedAlike) {
    struct Case {
        const char* what;
        const char* line;     // becomes line 2 of the script
        const char* refusal;  // null: the run records and replays alike
    };
    const Case cases[] = {
        {"NaN touch", "1 tap nan nan", "line 2: tap takes X Y"},
        {"infinite touch", "1 down inf -inf", "line 2: down takes X Y"},
        {"touch beyond a float", "1 tap 1e39 0", "line 2: tap takes X Y"},
        {"touch at the bounds", "1 tap 1e6 -1000000", nullptr},
        {"touch below a float's least value", "1 tap 1e-50 -1e-320", nullptr},
        {"negative zero", "1 tap -0 -0.0", nullptr},
        {"more digits than a float holds", "1 tap 10.000000000000000000001 10.1234567890123", nullptr},
        {"NaN tilt", "4.4 tilt nan", "line 2: tilt takes"},
        {"huge tilt", "4.4 tilt 1e9", "line 2: tilt takes"},
        {"tilt at the bound", "4.4 tilt -100", nullptr},
        {"denormal tilt", "4.4 tilt 4.9e-324", nullptr},
        {"a time of a day", "86400 quit", "line 2: a time in seconds"},
        {"a time that never comes", "1e308 quit", "line 2: a time in seconds"},
        {"a time with an exponent", "4.4e0 tilt 0.3", nullptr},
        {"a time between frames", "4.40001 tilt 0.3", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir data;
        const std::string recording = data.file("session.txt");
        writeWholeFile(data.file("script.txt"), std::string("0.5 tap 10 10\n") + c.line +
                                                    "\n3.5 tap 320 550\n4.3 tap 320 300\n5 key back\n6 quit\n");
        std::vector<std::string> args = localRun(data.file("store"));
        args.insert(args.end(), {"--script", data.file("script.txt"), "--event-log", "--record", recording});
        const GameExit recorded = runGame(args, 60);
        if (c.refusal) {
            ASSERT_TRUE(recorded.exitedWith(2)) << recorded.describe();
            EXPECT_TRUE(contains(recorded.err, c.refusal)) << recorded.err;
            EXPECT_EQ(recorded.out, "");
            continue;
        }
        ASSERT_TRUE(recorded.exitedWith(0)) << recorded.describe();
        const GameExit replay = runGame({"--replay", recording, "--event-log"}, 60);
        ASSERT_TRUE(replay.exitedWith(0)) << replay.describe() << "\n" << readWholeFile(recording).substr(0, 2000);
        EXPECT_FALSE(replay.reportedAFault()) << replay.err;
        EXPECT_TRUE(hasEventBody(eventBodiesOf(recorded.out), "scene Scene_MainGame")) << recorded.out;
        EXPECT_EQ(withoutDownloads(recorded.out), withoutDownloads(replay.out));
    }
}

// A recording is a file a player receives from anyone. Whatever it holds, the replay refuses it
// with exit 2 and a message naming its line, before the game starts: it never writes the
// player's store or any other file, never hangs, and reads any size of file in bounded memory.
TEST(Recordings, AHostileRecordingIsRefusedNamingItsLineAndTouchesNothing) {
    TempDir dir;
    // The player's store, made by a real run, and a file of theirs.
    const std::string store = dir.file("player");
    const GameExit first = runGame({"--headless", "--data-dir", store, "--quit-after", "4", "--ad-config-url",
                                    "http://127.0.0.1:9/c.xml", "--ad-list-url", "http://127.0.0.1:9/l.xml"},
                                   30);
    ASSERT_TRUE(first.exitedWith(0)) << first.describe();
    const std::string notes = dir.file("notes.txt");
    writeWholeFile(notes, "the player's own file\n");
    const auto storeBefore = snapshot(store);
    ASSERT_FALSE(storeBefore.empty());

    auto q = [](const std::string& text) { return "\"" + text + "\""; };
    struct Case {
        const char* what;
        std::string text;
        std::string message;  // after "FILE: "
    };
    const std::vector<Case> cases = {
        {"the data folder", kHead + "option --data-dir " + q(store) + "\nsetting Gun int 99999\ninputs\nend 0\n",
         "line 6: --data-dir is not an option a recording carries"},
        {"an output file", kHead + "option --record " + q(notes) + "\ninputs\nend 0\n", "line 6: --record is not"},
        {"a script", kHead + "option --script " + q(notes) + "\ninputs\nend 0\n", "line 6: --script is not"},
        {"a media folder", kHead + "option --media-dir " + q(dir.path()) + "\ninputs\nend 0\n", "line 6: --media-dir is not"},
        {"a file URL", kHead + "option --ad-list-url " + q("file://" + notes) + "\ninputs\nend 0\n",
         "line 6: --ad-list-url takes an http:// or https:// URL"},
        {"an unknown item", kHead + "inputs\n0 step 0.016\n1 run-command rm\nend 1\n", "line 8: unknown input run-command"},
        {"an unknown head line", kHead + "exec /bin/sh\ninputs\nend 0\n", "line 6: unknown line exec"},
        {"a step that would sleep for hours", kHead + "inputs\n0 step 10000\nend 1\n", "line 7: a step takes DT seconds"},
        {"a step that is infinite in a float", kHead + "inputs\n0 step 3.5e38\nend 1\n", "line 7: a step takes"},
        {"a huge timestamp", kHead + "inputs\n0 tilt 0 0 -1 1e308\nend 0\n", "line 7: tilt takes"},
        {"a huge frame number", kHead + "inputs\n9007199254740993 step 0.1\nend 1\n", "line 7: an input line starts"},
        {"a huge screen", "tavrilo-candy recording 1\nseed 3\nscreen 16384 16384\ninputs\nend 0\n", "line 3: screen takes"},
        {"a long line", kHead + "setting K string " + q(std::string(2 << 20, 'x')) + "\ninputs\nend 0\n",
         "line 6: longer than 1048576 bytes"},
        {"a later file of the same name but cut", kHead + "inputs\n0 step 0.016\n", "line 7: the file ends without its end line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("hostile.txt");
        writeWholeFile(path, c.text);
        const GameExit run = runGame({"--replay", path, "--event-log"}, 20);
        EXPECT_TRUE(run.exitedWith(2)) << run.describe();
        EXPECT_TRUE(contains(run.err, path + ": " + c.message)) << run.err.substr(0, 500);
        EXPECT_EQ(run.out, "") << "the game must not start";
        EXPECT_FALSE(run.reportedAFault()) << run.err.substr(0, 500);
    }
    EXPECT_EQ(storeBefore, snapshot(store)) << "the player's store is untouched";
    EXPECT_EQ("the player's own file\n", readWholeFile(notes));

    // 100 MB in one line (a sparse file: the reader sees its bytes all the same). The replay
    // reads it a chunk at a time and stops after the line's first MiB.
    const std::string huge = dir.file("huge.txt");
    writeWholeFile(huge, "tavrilo-candy recording 1\nseed 3\n");
    fs::resize_file(huge, 100u << 20);
    const GameExit run = runGame({"--replay", huge}, 20);
    EXPECT_TRUE(run.exitedWith(2)) << run.describe();
    EXPECT_TRUE(contains(run.err, "line 3: longer than 1048576 bytes")) << run.err;
    // About 20 MB natively, twice that under AddressSanitizer; reading it whole took 2.3 GB.
    EXPECT_LT(run.peakKb, 200 * 1024) << "peak resident memory, KiB";
}

// 100 000 touches that never end (one stuck finger after another) replay; each touch is found by
// its id, so this costs linear time (the benchmark BM_TouchesThatNeverEnd measures it).
TEST(Recordings, TouchesThatNeverEndReplay) {
    TempDir dir;
    std::string text = kHead + "inputs\n";
    for (int id = 1; id <= 100000; ++id) text += (id <= 50000 ? "0" : "1") + std::string(" touch began ") + std::to_string(id) + " 320 550\n";
    text.insert(text.find("1 touch began 50001"), "0 step 0.25\n");
    text += "1 step 0.25\n2 touch moved 7 1 1\n2 step 0.25\nend 3\n";
    writeWholeFile(dir.file("touches.txt"), text);
    const GameExit run = runGame({"--replay", dir.file("touches.txt"), "--event-log"}, 120);
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    EXPECT_FALSE(run.reportedAFault()) << run.err.substr(0, 500);
    EXPECT_TRUE(hasEventBody(eventBodiesOf(run.out), "scene Scene_Intro")) << run.out;
}

// The game as a child that runs until killed, its output discarded.
class RunningGame {
public:
    RunningGame(const std::vector<std::string>& args, const std::string& tmpDir) {
        std::vector<std::string> store = {TC_GAME_EXE};
        store.insert(store.end(), args.begin(), args.end());
        pid_ = fork();
        if (pid_ == 0) {
            const int devNull = ::open("/dev/null", O_RDWR);
            dup2(devNull, STDIN_FILENO);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
            setenv("TMPDIR", tmpDir.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            std::vector<char*> argv;
            for (std::string& a : store) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~RunningGame() { kill(); }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    bool running() const {
        int status = 0;
        return pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0;
    }

private:
    pid_t pid_ = -1;
};

TEST(ReplayFolder, GoesWithTheReplayAndOneLeftByAKilledReplayGoesAtTheNextStart) {
    TempDir tmp;
    const std::vector<std::string> env = {"TMPDIR=" + tmp.path()};
    TempDir dir;
    const std::string short_ = dir.file("short.txt");
    writeWholeFile(short_, kHead + "setting Gun int 500\ninputs\n0 step 0.25\n1 step 0.25\nend 2\n");

    // Ended normally, or refused after the folder was made: nothing stays.
    GameExit run = runGame({"--replay", short_}, 30, env);
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    EXPECT_EQ(std::vector<std::string>{}, replayFoldersIn(tmp.path()));
    run = runGame({"--replay", short_, "--record", dir.file("no-such-folder/again.txt")}, 30, env);
    ASSERT_TRUE(run.exitedWith(2)) << run.describe();
    EXPECT_EQ(std::vector<std::string>{}, replayFoldersIn(tmp.path()));

    // A replay that is still playing: its file is a pipe the test writes. The replay reads the
    // file twice (once to check it whole, then as it plays); the second time the test sends its
    // head and a step and then nothing, so the replay waits for the next line, alive, its folder
    // made and locked.
    const std::string text = kHead + "inputs\n0 step 0.25\n1 step 0.25\nend 2\n";
    const std::string pipe = dir.file("held.txt");
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    auto sendToReplay = [&pipe](const std::string& bytes) {
        const int fd = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);  // blocks until the replay opens it
        EXPECT_GE(fd, 0);
        EXPECT_EQ(ssize_t(bytes.size()), ::write(fd, bytes.data(), bytes.size()));
        return fd;
    };
    // Folders of others: not a replay's name, or a replay's name without our lock.
    fs::create_directory(tmp.file("tavrilo-test-other"));
    fs::create_directory(tmp.file("tavrilo-replay-nolock"));

    RunningGame held({"--replay", pipe}, tmp.path());
    ::close(sendToReplay(text));
    // The check's reader must be closed before the pipe is opened again, or the rest would reach
    // it: it is, once the replay's folder exists.
    for (int tries = 0; replayFoldersIn(tmp.path()).size() < 2 && tries < 3000; ++tries) ::usleep(10000);
    const int holding = sendToReplay(text.substr(0, text.find("1 step")));
    std::vector<std::string> folders = replayFoldersIn(tmp.path());
    ASSERT_EQ(2u, folders.size()) << "the held replay's and the lockless one";

    // A start while it plays leaves its folder alone.
    run = runGame({"--replay", short_}, 30, env);
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    EXPECT_EQ(folders, replayFoldersIn(tmp.path()));
    ASSERT_TRUE(held.running());

    // Killed, it leaves the folder; the next start of the game removes it, and only it.
    held.kill();
    ::close(holding);
    EXPECT_EQ(folders, replayFoldersIn(tmp.path()));
    run = runGame({"--headless", "--data-dir", dir.file("store"), "--quit-after", "0.1", "--ad-config-url",
                   "http://127.0.0.1:9/c.xml", "--ad-list-url", "http://127.0.0.1:9/l.xml"},
                  30, env);
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    EXPECT_EQ(std::vector<std::string>{"tavrilo-replay-nolock"}, replayFoldersIn(tmp.path()));
    EXPECT_TRUE(fs::exists(tmp.file("tavrilo-test-other")));
    EXPECT_TRUE(contains(run.err, "left by a replay that did not end")) << run.err;
}

// A replay never waits on the real clock, a download in flight or not: 500 s of game time in
// 0.25 s steps while the ad configuration's server holds its answer back. The replay reaches its
// end with the transfer still under way (no `download` line for it: the downloader gives up on a
// silent server only after 30 s of real time). Held to real time while the transfer lasted, as a
// headless script is, it waited those 30 s and logged the failure at t=30 of game time.
TEST(Recordings, AReplayNeverWaitsForTheRealClockWhileADownloadIsInFlight) {
    tc_test::LoopbackHttpServer server;
    ASSERT_TRUE(server.ok());
    server.setRoute("/c.xml", tc_test::HttpReply::ok("<c/>").hold());
    std::string text = "tavrilo-candy recording 1\nseed 3\nscreen 640 1136\noption --ad-config-url \"" +
                       server.url("/c.xml") + "\"\noption --ad-list-url \"http://127.0.0.1:9/l.xml\"\ninputs\n";
    const int steps = 2000;
    for (int f = 0; f < steps; ++f) text += std::to_string(f) + " step 0.25\n";
    text += "end " + std::to_string(steps) + "\n";
    TempDir dir;
    writeWholeFile(dir.file("long.txt"), text);
    const GameExit run = runGame({"--replay", dir.file("long.txt"), "--event-log"}, 60);
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    EXPECT_FALSE(run.reportedAFault()) << run.err.substr(0, 500);
    EXPECT_TRUE(hasEventBody(eventBodiesOf(run.out), "scene Scene_MainMenu")) << run.out.substr(0, 2000);
    EXPECT_FALSE(contains(run.out, "download " + server.url("/c.xml"))) << run.out.substr(0, 2000);
    server.stop();
}

}  // namespace
