// The autoplay bot through the real executable, and the QA tools that drive it: a short soak and
// a short crash-kill run (the full ones are run by hand: scripts/soak.sh, scripts/crashkill.sh).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/TempDir.h"
#include "support/TestPaths.h"


namespace {

const char* const kConfigUrl = "http://127.0.0.1:9/Game_Ad_Configure.xml";
const char* const kListUrl = "http://127.0.0.1:9/Game_Ad.xml";

struct Result {
    bool hung = false;
    int code = -1;  // exit code, or -signal
    std::string out, err;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs argv with stdout and stderr in files (so neither can fill a pipe), extra environment
// entries set in the child, and a wall-clock limit after which the child is killed.
Result run(const std::vector<std::string>& argv, const TempDir& dir, double limitSeconds = 180,
           const std::vector<std::pair<std::string, std::string>>& env = {}) {
    static int serial = 0;
    const std::string outPath = dir.file("out-" + std::to_string(serial) + ".txt");
    const std::string errPath = dir.file("err-" + std::to_string(serial++) + ".txt");
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        // Whatever the tool keeps in a temporary folder (the failing runs' logs, on purpose) lives
        // and dies with the test's own folder.
        setenv("TMPDIR", dir.path().c_str(), 1);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    Result r;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            r.hung = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    r.out = readFile(outPath);
    r.err = readFile(errPath);
    return r;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream s(text);
    for (std::string line; std::getline(s, line);) out.push_back(line);
    return out;
}

// The word values of the bot's last line beginning with prefix ("autoplay: t=" is the summary).
std::map<std::string, std::string> botLine(const std::string& err, const std::string& prefix) {
    std::map<std::string, std::string> words;
    for (const std::string& line : lines(err)) {
        if (line.rfind(prefix, 0) != 0) continue;
        words.clear();
        std::istringstream s(line);
        for (std::string w; s >> w;) {
            if (auto eq = w.find('='); eq != std::string::npos) words[w.substr(0, eq)] = w.substr(eq + 1);
        }
    }
    return words;
}

std::vector<std::string> autoplay(const TempDir& dir, const std::string& data, double seconds, int seed,
                                  const std::string& script = "") {
    std::vector<std::string> argv = {TC_GAME_EXE, "--headless", "--autoplay", "--event-log",
                                     "--quit-after", std::to_string(seconds), "--seed", std::to_string(seed),
                                     "--data-dir", dir.file(data), "--ad-config-url", kConfigUrl,
                                     "--ad-list-url", kListUrl};
    if (!script.empty()) {
        std::ofstream(dir.file(data + ".script")) << script;
        argv.push_back("--script");
        argv.push_back(dir.file(data + ".script"));
    }
    return argv;
}

// The event log without the download lines: those arrive from the worker thread at a frame that
// depends on the machine, everything else follows from the seed.
std::string withoutDownloads(const std::string& log) {
    std::string out;
    for (const std::string& line : lines(log)) {
        if (line.find(" download ") == std::string::npos) out += line + "\n";
    }
    return out;
}

// KEY and VALUE of a "t=SECONDS set KEY VALUE" line.
bool parseSet(const std::string& line, std::string& key, std::string& value) {
    std::istringstream s(line);
    std::string time, kind;
    if (!(s >> time >> kind >> key) || time.rfind("t=", 0) != 0 || kind != "set") return false;
    std::getline(s >> std::ws, value);
    return true;
}

double eventTime(const std::string& line) { return line.rfind("t=", 0) == 0 ? std::stod(line.substr(2)) : -1; }

int count(const std::string& log, const std::string& what) {
    int n = 0;
    for (std::string::size_type at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(Autoplay, SameSeedPlaysTheSameSessionAndAnotherSeedAnother) {
    TempDir dir;
    const Result a = run(autoplay(dir, "a", 400, 11), dir);
    const Result b = run(autoplay(dir, "b", 400, 11), dir);
    const Result c = run(autoplay(dir, "c", 400, 12), dir);
    for (const Result* r : {&a, &b, &c}) ASSERT_EQ(r->code, 0) << r->err;
    EXPECT_EQ(withoutDownloads(a.out), withoutDownloads(b.out));
    EXPECT_NE(withoutDownloads(a.out), withoutDownloads(c.out));
    auto sa = botLine(a.err, "autoplay: t="), sb = botLine(b.err, "autoplay: t=");
    for (const char* key : {"runs", "best", "Ball", "Line", "Candy", "nodes"}) EXPECT_EQ(sa[key], sb[key]) << key;
}

// With a purse to spend, an hour of game time takes the bot down every road it drives: runs from
// the play button, retries, both ways of dying, trips home, purchases at the listed prices,
// selections; and it stops at --quit-after with its summary.
TEST(Autoplay, DrivesRunsRetriesAndTheShopThroughInputOnly) {
    TempDir dir;
    const Result r = run(autoplay(dir, "d", 3600, 5, "0.2 set Gun int 100000\n"), dir);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string& log = r.out;

    const int games = count(log, " scene Scene_MainGame");
    EXPECT_GE(games, 10);
    EXPECT_GE(count(log, " scene Scene_MainMenu"), 3);  // the intro's, and trips home
    EXPECT_GE(count(log, " sound Sound/dead_top.mp3"), 1);
    EXPECT_GE(count(log, " sound Sound/dead_bottom.mp3"), 1);
    EXPECT_GE(count(log, " set Hero_Select "), 2);

    // Each purchase: the price comes off the purse, then the candy is unlocked and chosen; the
    // cheapest candy goes first. Pick-ups add one at a time in between.
    const std::vector<std::string> all = lines(log);
    int gun = -1;
    std::vector<int> bought;
    int best = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        std::string key, value;
        if (!parseSet(all[i], key, value)) continue;
        if (key == "Hi_Score_1") best = std::max(best, std::stoi(value));
        if (key != "Gun") continue;
        const int now = std::stoi(value);
        if (gun >= 0 && now < gun) {
            const int price = gun - now;
            ASSERT_TRUE(price == 5000 || price == 10000 || price == 20000 || price == 50000) << all[i];
            std::string unlockKey, unlockValue;
            ASSERT_LT(i + 2, all.size());
            ASSERT_TRUE(parseSet(all[i + 1], unlockKey, unlockValue)) << all[i + 1];
            ASSERT_EQ(unlockKey.rfind("Hero_Unlock_", 0), 0u) << all[i + 1];
            EXPECT_EQ(unlockValue, "true");
            bought.push_back(std::stoi(unlockKey.substr(std::string("Hero_Unlock_").size())));
        } else if (gun >= 0) {
            EXPECT_EQ(now, gun + 1) << all[i];
        }
        gun = now;
    }
    EXPECT_EQ(bought, (std::vector<int>{1, 2, 3, 4}));

    auto summary = botLine(r.err, "autoplay: t=");
    EXPECT_EQ(summary["t"], "3600.000");
    const int runs = std::stoi(summary["runs"]);
    EXPECT_TRUE(runs == games || runs == games - 1) << runs << " runs, " << games << " game scenes";
    // The game's own record of the best score agrees with what the bot saw.
    EXPECT_EQ(std::to_string(best), summary["best"]);
    // Nothing happened after the end.
    EXPECT_LE(eventTime(all.back()), 3600.0);
}

TEST(Autoplay, AScriptsQuitEndsTheRunWithTheSummary) {
    TempDir dir;
    std::vector<std::string> argv = autoplay(dir, "q", 1000, 3, "90 quit\n");
    const Result r = run(argv, dir);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(botLine(r.err, "autoplay: t=")["t"], "90.000");
    EXPECT_EQ(botLine(r.err, "autoplay: progress ")["t"], "60.000");
    EXPECT_EQ(botLine(r.err, "autoplay: start ")["Gun"], "0");
}

TEST(QaTools, ShortSoakPassesItsChecks) {
    TempDir dir;
    const Result r = run({"sh", std::string(TC_SOURCE_DIR) + "/scripts/soak.sh", "180", "--exe", TC_GAME_EXE}, dir);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const auto words = botLine(r.out, "soak: game_seconds=");
    EXPECT_GE(std::stoi(words.at("runs")), 1) << r.out;
    EXPECT_GT(std::stol(words.at("peak_rss_kb")), 0) << r.out;
    EXPECT_NE(r.out.find("soak: at end t=180.000"), std::string::npos) << r.out;
}

TEST(QaTools, ShortCrashKillRunFindsTheStoreIntactAfterEveryKill) {
    TempDir dir;
    const Result r = run({"sh", std::string(TC_SOURCE_DIR) + "/scripts/crashkill.sh", "20", "--exe", TC_GAME_EXE, "--seed", "7"}, dir);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const auto words = botLine(r.out, "crashkill: ok");
    EXPECT_EQ(words.at("kills"), "20");
    EXPECT_EQ(words.at("failures"), "0");
    EXPECT_GT(std::stoi(words.at("sets_logged")), 20) << r.out;
}

// The checker is only worth its pass if it fails a store that breaks a promise.
TEST(QaTools, CrashKillNoticesEachBrokenPromise) {
    struct Case {
        const char* mode;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        {"honest", 0, "crashkill: ok"},
        {"lose", 1, "committed values lost"},
        {"corrupt", 1, "the store was set aside"},
        {"stale_start", 1, "the game read Gun=0 at start"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const Result r = run({"python3", std::string(TC_SOURCE_DIR) + "/tools/qa/crashkill.py", "3", "--exe",
                              std::string(TC_SOURCE_DIR) + "/tests/qa/fake_game.py", "--early", "0", "--prepare", "0"},
                             dir, 60, {{"TC_FAKE_MODE", c.mode}});
        EXPECT_EQ(r.code, c.exitCode) << c.mode << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.mode << "\n" << r.out;
    }
}
