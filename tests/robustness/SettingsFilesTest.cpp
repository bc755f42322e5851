// Settings files a phone can be left with: a write-ahead log cut short by a crash or a full disk
// (at every kind of place), garbage where the log or its index should be, and at launch of the
// real executable a store file that is corrupt, empty, text, someone else's database, a folder,
// or beside a cut log. The store always opens, keeps every commit that reached the main file,
// loses at most a tail of the commits that were only in the log, and stays writable; the game
// always starts.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "GameProcess.h"
#include "engine/storage/Settings.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using eng::Settings;

namespace {

constexpr int kCheckpointed = 20;  // values "a0".. committed and checkpointed into the main file
constexpr int kInLog = 60;         // values "b0".. committed only to the write-ahead log

// In a child process (so nothing of it stays open here): writes the "a" values and closes, which
// checkpoints them into settings.db; then reopens, commits the "b" values one set at a time and
// ends without closing, as a killed app does, so they exist only in settings.db-wal.
void makeStoreWithALog(const std::string& dir) {
    Settings::close();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(20);
        if (!Settings::open(dir)) _exit(3);
        for (int i = 0; i < kCheckpointed; ++i) Settings::setString("a" + std::to_string(i), "first-" + std::to_string(i));
        Settings::setInt("Gun", 77);
        Settings::setBool("Setup_Time_00", true);
        Settings::close();
        if (!Settings::open(dir)) _exit(4);
        for (int i = 0; i < kInLog; ++i) Settings::setInt("b" + std::to_string(i), 1000 + i);
        _exit(0);  // no close: no checkpoint
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_GT(fs::file_size(dir + "/settings.db-wal"), 32u * 1024) << "the b values should be in the log";
}

std::size_t asideCount(const std::string& dir) {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.find(".corrupt-") != std::string::npos && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos) {
            ++n;
        }
    }
    return n;
}

void overwrite(const std::string& path, std::size_t at, const std::string& bytes) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(at));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(rng());
    return out;
}

TEST(SettingsFiles, ACutOrDamagedLogLosesAtMostItsTailAndTheStoreStaysWritable) {
    TempDir pristine;
    makeStoreWithALog(pristine.path());
    const std::string pristineWal = readWholeFile(pristine.file("settings.db-wal"));
    const std::size_t walSize = pristineWal.size();
    const std::size_t frame = 24 + 4096;  // frame header + one page (the store's page size)

    enum class Damage { Truncate, Overwrite, ReplaceShm };
    struct Case {
        const char* what;
        Damage damage;
        std::size_t at;     // new length, or where the bytes go
        std::string bytes;  // for Overwrite / ReplaceShm
        bool keepsEveryLogCommit;
    };
    const std::vector<Case> cases = {
        {"log untouched", Damage::Truncate, walSize, "", true},
        {"log emptied", Damage::Truncate, 0, "", false},
        {"log cut inside its header", Damage::Truncate, 16, "", false},
        {"log of only its header", Damage::Truncate, 32, "", false},
        {"log cut inside the first frame", Damage::Truncate, 32 + frame / 2, "", false},
        {"log cut inside its last frame", Damage::Truncate, walSize - 1000, "", false},
        {"log one byte short", Damage::Truncate, walSize - 1, "", false},
        {"log header scribbled over", Damage::Overwrite, 0, randomBytes(32, 1), false},
        {"a frame in the middle scribbled over", Damage::Overwrite, 32 + 20 * frame + 100, randomBytes(64, 2), false},
        {"log entirely random", Damage::Overwrite, 0, randomBytes(walSize, 3), false},
        {"index file random", Damage::ReplaceShm, 0, randomBytes(32768, 4), true},
        {"index file empty", Damage::ReplaceShm, 0, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::copy_file(pristine.file("settings.db"), dir.file("settings.db"));
        fs::copy_file(pristine.file("settings.db-wal"), dir.file("settings.db-wal"));
        if (fs::exists(pristine.file("settings.db-shm"))) {
            fs::copy_file(pristine.file("settings.db-shm"), dir.file("settings.db-shm"));
        }
        switch (c.damage) {
            case Damage::Truncate: fs::resize_file(dir.file("settings.db-wal"), c.at); break;
            case Damage::Overwrite: overwrite(dir.file("settings.db-wal"), c.at, c.bytes); break;
            case Damage::ReplaceShm: writeWholeFile(dir.file("settings.db-shm"), c.bytes); break;
        }

        ASSERT_TRUE(Settings::open(dir.path()));
        EXPECT_EQ(asideCount(dir.path()), 0u) << "a store with a sound main file must not be moved aside";
        for (int i = 0; i < kCheckpointed; ++i) {
            EXPECT_EQ(Settings::getString("a" + std::to_string(i)), "first-" + std::to_string(i)) << i;
        }
        EXPECT_EQ(Settings::getInt("Gun"), 77);
        // The commits kept from the log are a prefix of the order they were made in.
        int kept = 0;
        while (kept < kInLog && Settings::hasKey("b" + std::to_string(kept))) {
            EXPECT_EQ(Settings::getInt("b" + std::to_string(kept)), 1000 + kept);
            ++kept;
        }
        for (int i = kept; i < kInLog; ++i) EXPECT_FALSE(Settings::hasKey("b" + std::to_string(i))) << i;
        if (c.keepsEveryLogCommit) {
            EXPECT_EQ(kept, kInLog);
        }
        // Writable, and what is written now lasts.
        Settings::setInt("Gun", 78);
        Settings::setString("b0", "after");
        Settings::close();
        ASSERT_TRUE(Settings::open(dir.path()));
        EXPECT_EQ(Settings::getInt("Gun"), 78);
        EXPECT_EQ(Settings::getString("b0"), "after");
        EXPECT_EQ(Settings::getString("a0"), "first-0");
        Settings::close();
    }
}

// Builds a SQLite file of another application.
void makeForeignDatabase(const std::string& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT);"
                               "INSERT INTO notes(body) VALUES('not yours');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

TEST(SettingsFiles, TheGameStartsOnEveryBadStoreFile) {
    enum class Start { Fresh, Kept };
    struct Case {
        const char* what;
        Start start;  // Fresh: the store was unusable and the first-run defaults are written again
    };
    const Case cases[] = {
        {"random bytes", Start::Fresh},
        {"empty file", Start::Fresh},
        {"text file", Start::Fresh},
        {"another application's database", Start::Fresh},
        {"a folder named like the store", Start::Fresh},
        {"log cut inside its last frame", Start::Kept},
        {"empty log and index beside the store", Start::Kept},
    };
    TempDir pristine;
    makeStoreWithALog(pristine.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string store = dir.file("settings.db");
        const std::string what = c.what;
        if (what == "random bytes") writeWholeFile(store, randomBytes(16384, 9));
        if (what == "empty file") writeWholeFile(store, "");
        if (what == "text file") writeWholeFile(store, "Gun=99999\nHero_Unlock_04=true\n");
        if (what == "another application's database") makeForeignDatabase(store);
        if (what == "a folder named like the store") fs::create_directories(store + "/inside");
        if (c.start == Start::Kept) {
            fs::copy_file(pristine.file("settings.db"), store);
            const std::string wal = readWholeFile(pristine.file("settings.db-wal"));
            if (what == "log cut inside its last frame") {
                writeWholeFile(store + "-wal", wal.substr(0, wal.size() - 1000));
            } else {
                writeWholeFile(store + "-wal", "");
                writeWholeFile(store + "-shm", "");
            }
        }

        const GameExit run = runScript(dir, "4 quit\n");
        ASSERT_TRUE(run.exitedWith(0)) << run.describe();
        EXPECT_FALSE(run.reportedAFault()) << run.err;
        const std::vector<std::string> events = eventBodiesOf(run.out);
        auto has = [&](const std::string& body) { return hasEventBody(events, body); };
        EXPECT_TRUE(has("scene Scene_MainMenu")) << run.out;
        EXPECT_EQ(has("set Setup_Time_00 true"), c.start == Start::Fresh) << run.out;

        // What the game left behind opens cleanly here too.
        ASSERT_TRUE(Settings::open(dir.path()));
        EXPECT_TRUE(Settings::getBool("Setup_Time_00"));
        EXPECT_EQ(Settings::getBool("Hero_Unlock_00"), c.start == Start::Fresh);
        EXPECT_FALSE(Settings::getBool("Hero_Unlock_04")) << "nothing of a foreign file is read as ours";
        EXPECT_EQ(Settings::getInt("Gun"), c.start == Start::Kept ? 77 : 0);
        Settings::close();
    }
}

}  // namespace
