// The settings store under faults a phone meets while the game runs: a disk that fills up and
// frees again (a real tmpfs), a store header damaged behind the game's back, and a second game
// on the same data folder. Nothing committed is lost, nothing is half-stored, and the store ends
// equal to what the game holds in memory.
#include "engine/os/Os.h"
#include "engine/storage/Settings.h"
#include "StoredValue.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using eng::Settings;

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void overwrite(const std::string& path, std::size_t at, const std::string& bytes) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(at));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// What a reader of the store's files finds for each key: what a kill at this moment would leave
// to the next start. Values in the store's own text form ("true", "12", the string).
std::map<std::string, std::optional<std::string>> inStore(const std::string& dir, const std::vector<std::string>& keys) {
    std::map<std::string, std::optional<std::string>> out;
    for (const std::string& key : keys) out[key] = storedValue(dir + "/settings.db", key);
    return out;
}

// Every value the game holds in memory, in the same form.
std::map<std::string, std::optional<std::string>> inMemory() {
    std::map<std::string, std::optional<std::string>> out;
    for (const Settings::Entry& e : Settings::entries()) out[e.key] = e.type == "bool" ? (e.text == "true" ? "1" : "0") : e.text;
    return out;
}

std::vector<std::string> keysInMemory() {
    std::vector<std::string> keys;
    for (const Settings::Entry& e : Settings::entries()) keys.push_back(e.key);
    return keys;
}

class StoreFaults : public ::testing::Test {
protected:
    void SetUp() override {
        Settings::setWriteFailureObserver([this](bool failing) { told_.push_back(failing); });
        Settings::setCommitObserver([this](bool batch, const std::vector<Settings::Entry>& changed) {
            commits_.push_back(batch);
            std::string text;
            for (const Settings::Entry& e : changed) text += (text.empty() ? "" : "; ") + e.key + " " + e.text;
            changed_.push_back(text);
        });
    }
    void TearDown() override {
        Settings::close();
        Settings::setWriteFailureObserver(nullptr);
        Settings::setCommitObserver(nullptr);
    }
    std::vector<bool> told_;    // the write-failure observer's calls
    std::vector<bool> commits_;  // the commit observer's calls
    std::vector<std::string> changed_;  // ... and what each one stored, "key text" joined by "; "
};

TEST_F(StoreFaults, OnAFullDiskWritesWaitWholeInOrderAndTheStoreCatchesUpWhenSpaceReturns) {
    SmallDisk disk(512 * 1024);
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    const std::string dir = disk.file("data");
    ASSERT_TRUE(Settings::open(dir));
    Settings::setInt("Gun", 5100);
    Settings::setBool("Hero_Unlock_01", false);
    Settings::setInt("Hi_Score_1", 586);
    const std::vector<std::string> keys = {"Gun", "Hero_Unlock_01", "Hero_Select", "Hi_Score_1"};
    const auto before = inStore(dir, keys);
    ASSERT_EQ(before.at("Gun"), "5100");
    ASSERT_TRUE(told_.empty());

    ASSERT_TRUE(disk.fill());
    {
        Settings::Batch purchase;  // as the menu buys candy 1
        Settings::setInt("Gun", 100);
        Settings::setBool("Hero_Unlock_01", true);
        Settings::setInt("Hero_Select", 1);
    }
    EXPECT_EQ(told_, std::vector<bool>{true}) << "the failure is told when it begins";
    EXPECT_EQ(Settings::getInt("Gun"), 100) << "the game plays on from memory";
    EXPECT_TRUE(Settings::getBool("Hero_Unlock_01"));
    EXPECT_TRUE(Settings::writesPending());
    EXPECT_EQ(inStore(dir, keys), before) << "nothing of the purchase reached the file";

    // A best score after it waits behind it, and the failure is not told again.
    Settings::setInt("Hi_Score_1", 1609);
    Settings::didEnterBackground();
    Settings::update(Settings::kRetrySeconds);
    EXPECT_EQ(told_.size(), 1u);
    EXPECT_EQ(inStore(dir, keys), before);

    // Space returns: the retry timer, on the dt it is fed, commits everything at once.
    disk.free();
    Settings::update(Settings::kRetrySeconds * 0.8);
    EXPECT_EQ(inStore(dir, keys), before) << "retried before its time";
    Settings::update(Settings::kRetrySeconds * 0.3);
    EXPECT_FALSE(Settings::writesPending());
    EXPECT_EQ(told_, (std::vector<bool>{true, false}));
    ASSERT_FALSE(commits_.empty());
    EXPECT_TRUE(commits_.back()) << "a catch-up is heard as a batch";
    EXPECT_EQ(changed_.back(), "Gun 100; Hero_Unlock_01 true; Hero_Select 1; Hi_Score_1 1609")
        << "with every key that waited, in the order first set, each with its last value";
    EXPECT_EQ(inStore(dir, keysInMemory()), inMemory());

    // Another fault, caught up by the next write instead; and one left pending at close, which
    // close tries once more. (Values longer than the whole log: once a checkpoint has copied the
    // log, a short write reuses the log file's own space and needs none from a full disk.)
    const std::string offer(100 * 1024, 'u');
    ASSERT_TRUE(disk.fill());
    Settings::setString("Ad_Url", offer);
    ASSERT_TRUE(Settings::writesPending());
    disk.free();
    Settings::setInt("Gun", 101);
    EXPECT_FALSE(Settings::writesPending());
    EXPECT_EQ(inStore(dir, keysInMemory()), inMemory());
    ASSERT_TRUE(disk.fill());
    Settings::setString("Ad_Url", offer + "2");
    ASSERT_TRUE(Settings::writesPending());
    disk.free();
    const auto held = inMemory();
    Settings::close();
    ASSERT_TRUE(Settings::open(dir));
    EXPECT_EQ(inMemory(), held);
}

// Damage a running game's store header can suffer (another program, a bad sector, a user's
// editor): found by the next write, the file moved aside with its log as at start-up, and every
// value in memory written to a fresh store.
TEST_F(StoreFaults, AHeaderDamagedWhileOpenIsMovedAsideAtTheNextWriteAndNothingIsLost) {
    std::mt19937 rng(7);
    std::string noise(100, '\0');
    for (char& c : noise) c = static_cast<char>(rng());
    struct Case {
        const char* what;
        std::function<void(const std::string& file)> damage;
    };
    const std::vector<Case> cases = {
        {"random bytes over the header", [&](const std::string& f) { overwrite(f, 0, noise); }},
        {"its name zeroed", [](const std::string& f) { overwrite(f, 0, std::string(16, '\0')); }},
        {"another page size", [](const std::string& f) { overwrite(f, 16, std::string("\x02\x00", 2)); }},
        {"another program's id", [](const std::string& f) { overwrite(f, 68, std::string("\0\0\0\x07", 4)); }},
        {"reserved bytes scribbled", [](const std::string& f) { overwrite(f, 80, "scribble"); }},
        {"cut inside the header", [](const std::string& f) { fs::resize_file(f, 50); }},
        {"emptied", [](const std::string& f) { fs::resize_file(f, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string file = dir.file("settings.db");
        ASSERT_TRUE(Settings::open(dir.path()));
        Settings::setBool("Setup_Time_00", true);
        Settings::setInt("Gun", 5100);
        Settings::setString("Ad_Url", "http://example.com/\"offer\"");
        // Fewer writes than start a checkpoint: nothing but the damage changes the main file.
        for (int i = 0; i < 100; ++i) Settings::setInt("Hi_Score_1", i);
        c.damage(file);
        const std::string damaged = readAll(file);
        {
            Settings::Batch purchase;
            Settings::setInt("Gun", 100);
            Settings::setBool("Hero_Unlock_01", true);
        }
        EXPECT_FALSE(Settings::writesPending());
        EXPECT_TRUE(told_.empty()) << "a store moved aside is no failure to write";
        std::vector<fs::path> aside;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            if (e.path().filename().string().find(".corrupt-") != std::string::npos) aside.push_back(e.path());
        }
        ASSERT_FALSE(aside.empty()) << "the damaged file was written on";
        std::sort(aside.begin(), aside.end());
        EXPECT_TRUE(readAll(aside.front().string()) == damaged) << "the damaged file is kept as it was";
        EXPECT_EQ(inStore(dir.path(), keysInMemory()), inMemory()) << "the fresh store holds everything";
        const auto held = inMemory();
        Settings::close();
        ASSERT_TRUE(Settings::open(dir.path()));
        EXPECT_EQ(inMemory(), held);
        EXPECT_EQ(inMemory().at("Gun"), "100");
        Settings::close();
    }
}

// The store's name taken from under a running game (a cleaner app, a user emptying the folder, a
// backup put back): the next write notices that the name no longer leads to the open file, and
// every value in memory goes to the file now there (a foreign one moved aside first) or a fresh one.
TEST_F(StoreFaults, AStoreRemovedOrReplacedWhileOpenGetsEveryValueAtTheNextWrite) {
    struct Case {
        const char* what;
        std::function<void(const std::string& dir)> attack;
        std::size_t aside;  // files moved aside
    };
    const std::vector<Case> cases = {
        {"the file removed", [](const std::string& d) { fs::remove(d + "/settings.db"); }, 0},
        {"the file and its log removed",
         [](const std::string& d) {
             fs::remove(d + "/settings.db");
             fs::remove(d + "/settings.db-wal");
         },
         0},
        {"the whole folder removed", [](const std::string& d) { fs::remove_all(d); }, 0},
        {"an older copy put in its place",
         [](const std::string& d) {
             fs::copy_file(d + "/old.db", d + "/settings.db.new");
             fs::rename(d + "/settings.db.new", d + "/settings.db");
         },
         0},
        {"another program's file put in its place",
         [](const std::string& d) {
             std::ofstream(d + "/settings.db.new", std::ios::binary) << std::string(4096, 'x');
             fs::rename(d + "/settings.db.new", d + "/settings.db");
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir root;
        const std::string dir = root.file("data");
        ASSERT_TRUE(Settings::open(dir));
        Settings::setInt("Gun", 5100);
        Settings::setBool("Hero_Unlock_01", false);
        Settings::close();  // an older store of the same player, folded into one file
        fs::copy_file(dir + "/settings.db", dir + "/old.db");
        ASSERT_TRUE(Settings::open(dir));
        Settings::setInt("Hi_Score_1", 1609);
        c.attack(dir);
        {
            Settings::Batch purchase;
            Settings::setInt("Gun", 100);
            Settings::setBool("Hero_Unlock_01", true);
        }
        EXPECT_FALSE(Settings::writesPending());
        EXPECT_TRUE(told_.empty());
        EXPECT_EQ(inStore(dir, keysInMemory()), inMemory()) << "the store at the path holds everything";
        std::size_t aside = 0;
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            aside += name.find(".corrupt-") != std::string::npos && name.find("-wal") == std::string::npos;
        }
        EXPECT_EQ(aside, c.aside);
        EXPECT_TRUE(fs::exists(dir + "/settings.lock")) << "the folder's lock is held on a lock file that is there";
        const auto held = inMemory();
        Settings::close();
        ASSERT_TRUE(Settings::open(dir));
        EXPECT_EQ(inMemory(), held);
        EXPECT_EQ(inMemory().at("Hi_Score_1"), "1609");
        Settings::close();
    }
}

// A second game on the same folder finds it locked before it opens anything: the store's files
// stay byte for byte as the first game left them. A killed first game leaves no lock behind.
TEST_F(StoreFaults, ASecondHolderOfTheFolderTouchesNothingAndAKilledOneLeavesNoLock) {
    TempDir dir;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        close(ready[0]);
        alarm(30);
        if (!Settings::open(dir.path())) _exit(3);
        Settings::setInt("Gun", 7);
        Settings::setBool("Hero_Unlock_01", true);
        const char byte = 1;
        if (write(ready[1], &byte, 1) != 1) _exit(4);
        for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir.path())) files[e.path().filename().string()] = readAll(e.path().string());

    EXPECT_FALSE(Settings::open(dir.path()));
    EXPECT_TRUE(Settings::folderInUse());
    EXPECT_EQ(Settings::path(), "");
    Settings::setInt("Gun", 99);  // kept in memory only
    std::map<std::string, std::string> after;
    for (const auto& e : fs::directory_iterator(dir.path())) after[e.path().filename().string()] = readAll(e.path().string());
    EXPECT_EQ(after, files) << "the second holder changed the folder";
    Settings::close();

    // Within one process too the lock is its handle's: a second one is refused until the first goes.
    const std::string lockFile = dir.file("another.lock");
    std::string why;
    eng::os::FolderLock one, two;
    EXPECT_EQ(one.acquire(lockFile, why), eng::os::FolderLock::Result::Held);
    EXPECT_EQ(two.acquire(lockFile, why), eng::os::FolderLock::Result::InUse);
    one.release();
    EXPECT_EQ(two.acquire(lockFile, why), eng::os::FolderLock::Result::Held);

    ASSERT_EQ(kill(first, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_TRUE(Settings::open(dir.path()));
    EXPECT_FALSE(Settings::folderInUse());
    EXPECT_EQ(Settings::getInt("Gun"), 7);
    EXPECT_TRUE(Settings::getBool("Hero_Unlock_01"));
}

}  // namespace

// A data folder this user cannot write (a read-only mount here: it refuses root too). The
// player's progress is read, also what a killed game left in the log only; the game plays on from
// memory, every write waits, the player is told once, nothing is written to or beside the store,
// and once the folder takes writes again the store catches up with everything, unless another game
// took the folder first (then this one writes nothing).
TEST_F(StoreFaults, AStoreInAFolderThatCannotBeWrittenIsReadAndCatchesUpWhenItCanBe) {
    struct Case {
        const char* name;
        bool killedBefore;      // the last game was killed: its last write is in the log only
        bool noLockFile;        // the folder holds no lock file (none can be made while read-only)
        bool otherGameLocksIt;  // another game locks the folder as soon as it can be written
    };
    const Case cases[] = {
        {"closed cleanly", false, false, false},
        {"killed, its log left", true, false, false},
        {"no lock file", false, true, false},
        {"no lock file, another game comes first", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        told_.clear();
        SmallDisk disk(4u << 20);
        if (!disk.ok()) GTEST_SKIP() << disk.why();
        const std::string dir = disk.file("data");
        ASSERT_TRUE(Settings::open(dir));
        Settings::setInt("Hi_Score_1", 999);
        Settings::setBool("Hero_Unlock_01", true);
        Settings::setInt("Gun", 4000);
        Settings::close();
        if (c.killedBefore) {
            const pid_t child = fork();
            if (child == 0) {
                Settings::open(dir);
                Settings::setInt("Gun", 4321);
                _exit(0);  // no close: the log keeps the write
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(fs::exists(dir + "/settings.db-wal"));
        } else {
            ASSERT_TRUE(Settings::open(dir));
            Settings::setInt("Gun", 4321);
            Settings::close();
        }
        if (c.noLockFile) fs::remove(dir + "/settings.lock");
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = readAll(e.path().string());
        ASSERT_TRUE(disk.setReadOnly(true));

        ASSERT_TRUE(Settings::open(dir));
        EXPECT_EQ(Settings::getInt("Hi_Score_1"), 999);
        EXPECT_EQ(Settings::getInt("Gun"), 4321);
        EXPECT_TRUE(Settings::getBool("Hero_Unlock_01"));
        EXPECT_TRUE(told_.empty()) << "nothing failed yet";

        Settings::setInt("Hi_Score_1", 1200);
        {
            Settings::Batch purchase;
            Settings::setInt("Gun", 1321);
            Settings::setBool("Hero_Unlock_02", true);
        }
        for (int i = 0; i < 4; ++i) Settings::update(Settings::kRetrySeconds);
        Settings::didEnterBackground();
        EXPECT_EQ(told_, std::vector<bool>{true}) << "told once";
        EXPECT_TRUE(Settings::writesPending());
        EXPECT_EQ(Settings::getInt("Gun"), 1321) << "the game plays on from memory";
        std::map<std::string, std::string> now;
        for (const auto& e : fs::directory_iterator(dir)) now[e.path().filename().string()] = readAll(e.path().string());
        EXPECT_EQ(now, files) << "something was written in the folder";

        ASSERT_TRUE(disk.setReadOnly(false));
        eng::os::FolderLock other;
        if (c.otherGameLocksIt) {
            std::string why;
            ASSERT_EQ(other.acquire(dir + "/settings.lock", why), eng::os::FolderLock::Result::Held) << why;
        }
        Settings::update(Settings::kRetrySeconds);
        EXPECT_FALSE(Settings::writesPending());
        const auto held = inMemory();
        if (c.otherGameLocksIt) {
            EXPECT_EQ(storedValue(dir + "/settings.db", "Gun"), "4321") << "written under another game's lock";
            EXPECT_EQ(told_, std::vector<bool>{true});
            other.release();
        } else {
            EXPECT_EQ(told_, (std::vector<bool>{true, false}));
            EXPECT_EQ(inStore(dir, keysInMemory()), held);
            Settings::close();
            ASSERT_TRUE(Settings::open(dir));
            EXPECT_EQ(inMemory(), held) << "a restart finds everything played";
        }
        Settings::close();
    }
}

// A file that is no store of ours in a folder that cannot be written: it cannot be moved aside
// yet, so it stays as it is and the game starts empty; the first write that reaches the folder
// moves it aside (kept) and starts the fresh store with what was played.
TEST_F(StoreFaults, AnUnusableStoreInAFolderThatCannotBeWrittenIsMovedAsideOnlyOnceItCanBe) {
    SmallDisk disk(4u << 20);
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    const std::string dir = disk.file("data");
    fs::create_directories(dir);
    const std::string junk = "not a store of ours, kept as the player left it";
    { std::ofstream(dir + "/settings.db", std::ios::binary) << junk; }
    ASSERT_TRUE(disk.setReadOnly(true));

    ASSERT_TRUE(Settings::open(dir));
    EXPECT_FALSE(Settings::hasKey("Gun"));
    Settings::setInt("Gun", 7);
    Settings::update(Settings::kRetrySeconds);
    EXPECT_EQ(told_, std::vector<bool>{true});
    EXPECT_EQ(readAll(dir + "/settings.db"), junk);

    ASSERT_TRUE(disk.setReadOnly(false));
    Settings::update(Settings::kRetrySeconds);
    EXPECT_FALSE(Settings::writesPending());
    EXPECT_EQ(storedValue(dir + "/settings.db", "Gun"), "7");
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().filename().string().find(".corrupt-") != std::string::npos) kept.push_back(readAll(e.path().string()));
    }
    EXPECT_EQ(kept, std::vector<std::string>{junk});
}
