// The real game, autoplaying headless, while its store is attacked: the disk fills up and frees
// again, the log's index file is cut or scribbled over, the store's header is damaged, the store
// or its whole folder is removed, a second game starts on the same folder. After each the game is
// killed (SIGKILL, as a phone's system or a crash would) and the store must hold every value the
// game had logged, up to the one write in flight at the kill.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "GameProcess.h"
#include "LiveGame.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using Values = std::map<std::string, std::string>;  // key -> value in the event log's form

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// Every row of the store in dataDir, read from a copy of its files (what a start after a kill at
// this moment would open), so the running game's store is never opened here.
Values storeRows(const std::string& dataDir) {
    Values rows;
    TempDir copy;
    std::error_code ec;
    fs::copy_file(dataDir + "/settings.db", copy.file("settings.db"), ec);
    if (ec) return rows;
    fs::copy_file(dataDir + "/settings.db-wal", copy.file("settings.db-wal"), ec);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(copy.file("settings.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM settings", -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
                const std::string value = text ? text : "";
                rows[key] = type == "bool" ? (value == "0" ? "false" : "true") : type == "string" ? quoted(value) : value;
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

// The values the log's `set` lines leave, over what the store held before the run.
Values loggedValues(const std::vector<std::string>& lines, Values start = {}) {
    for (const std::string& line : lines) {
        const auto set = line.find(" set ");
        if (line.compare(0, 2, "t=") != 0 || set == std::string::npos) continue;
        const auto space = line.find(' ', set + 5);
        if (space == std::string::npos) continue;
        start[line.substr(set + 5, space - set - 5)] = line.substr(space + 1);
    }
    return start;
}

// "" when the store holds what was logged, or is ahead of it by the one write a kill can catch
// between its commit and its line (a candy picked up, a better score); else what differs.
std::string differences(const Values& store, const Values& logged) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : store) {
        auto it = logged.find(k);
        if (it == logged.end() || it->second != v) keys.push_back(k);
    }
    for (const auto& [k, v] : logged) {
        if (!store.count(k)) keys.push_back(k);
    }
    if (keys.empty()) return "";
    if (keys.size() == 1 && store.count(keys[0]) && logged.count(keys[0])) {
        const long long was = std::atoll(logged.at(keys[0]).c_str()), is = std::atoll(store.at(keys[0]).c_str());
        if ((keys[0] == "Gun" && is == was + 1) || (keys[0] == "Hi_Score_1" && is > was)) return "";
    }
    std::string out;
    for (const std::string& k : keys) {
        out += k + " (store " + (store.count(k) ? store.at(k) : "none") + ", log " + (logged.count(k) ? logged.at(k) : "none") + ") ";
    }
    return out;
}

std::vector<std::string> autoplay(const std::string& dataDir) {
    std::vector<std::string> args = localRun(dataDir);
    args.insert(args.end(), {"--autoplay", "--event-log", "--quit-after", "1000000"});
    return args;
}

bool hasLine(const LiveGame& game, const std::string& part, std::size_t from = 0) {
    for (std::size_t i = from; i < game.lines().size(); ++i) {
        if (game.lines()[i].find(part) != std::string::npos) return true;
    }
    return false;
}

std::size_t asideCount(const std::string& dir) {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        n += name.find(".corrupt-") != std::string::npos && name.find("-wal") == std::string::npos;
    }
    return n;
}

TEST(StoreAttacks, AFullDiskLosesNoPurchaseNorBestScoreAndTheStoreCatchesUpWhenSpaceReturns) {
    // Room for the log the fast-forwarded bot writes (it grows to its cap while writes come back
    // to back) once the space is back.
    SmallDisk disk(48u << 20);
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    const std::string data = disk.file("data");
    {
        TempDir io;
        writeWholeFile(io.file("prepare.txt"), "0.2 set Gun int 5100\n0.2 set Hero_Unlock_01 bool false\n0.2 set Hi_Score_1 int 10\n1 quit\n");
        std::vector<std::string> args = localRun(data);
        args.insert(args.end(), {"--script", io.file("prepare.txt")});
        const GameExit prepared = runGame(args);
        ASSERT_TRUE(prepared.exitedWith(0)) << prepared.describe();
    }
    const Values before = storeRows(data);
    ASSERT_EQ(before.at("Gun"), "5100");

    ASSERT_TRUE(disk.fill());
    LiveGame game(autoplay(data));
    std::size_t purchaseAt = 0;
    auto faultSeen = [&] {
        for (std::size_t i = 0; i < game.lines().size() && !purchaseAt; ++i) {
            if (game.lines()[i].find(" set Hero_Unlock_01 true") != std::string::npos) purchaseAt = i;
        }
        return purchaseAt && hasLine(game, " set Hi_Score_1 ", purchaseAt) && hasLine(game, " messagebox \"Progress not saved\"");
    };
    ASSERT_TRUE(game.waitUntil(faultSeen)) << "the bot bought nothing or beat no score; " << game.describeEnd() << "\n" << game.err();
    const Values duringFault = loggedValues(game.lines(), before);
    ASSERT_LT(std::atoi(duringFault.at("Gun").c_str()), 5100) << "no purchase logged";
    EXPECT_EQ(storeRows(data), before) << "something reached a full disk";

    disk.free();
    const bool caughtUp = game.waitUntil([&] {
        const Values store = storeRows(data);
        return store.count("Hero_Unlock_01") && store.at("Hero_Unlock_01") == "true" &&
               std::atoi(store.at("Hi_Score_1").c_str()) >= std::atoi(duringFault.at("Hi_Score_1").c_str());
    });
    EXPECT_TRUE(caughtUp) << "the store never caught up";
    const std::size_t seen = game.lines().size();
    ASSERT_TRUE(game.waitUntil([&] { return game.lines().size() > seen + 50; }));
    ASSERT_TRUE(game.running()) << game.describeEnd() << "\n" << game.err();
    game.stop(SIGKILL);
    ASSERT_TRUE(game.killedBy(SIGKILL)) << game.describeEnd();

    EXPECT_EQ(differences(storeRows(data), loggedValues(game.lines(), before)), "");
    EXPECT_EQ(game.count("messagebox"), 1u) << "the player is told once";
    EXPECT_EQ(asideCount(data), 0u);
}

TEST(StoreAttacks, TheStoreDamagedUnderARunningGameLosesNothing) {
    std::mt19937 rng(11);
    auto noise = [&](std::size_t n) {
        std::string bytes(n, '\0');
        for (char& c : bytes) c = static_cast<char>(rng());
        return bytes;
    };
    enum class Kind { Index, Header, Removal };
    struct Case {
        const char* what;
        const char* file;  // the file attacked, in the data folder ("" for the folder itself)
        Kind kind;         // the log's index file (made or cut), the store's own header, or removal
        std::size_t bytes; // written at its start
    };
    const std::vector<Case> cases = {
        {"the log's index cut to nothing", "settings.db-shm", Kind::Index, 0},
        {"the log's index full of garbage", "settings.db-shm", Kind::Index, 32768},
        {"the store's header scribbled over", "settings.db", Kind::Header, 100},
        {"the store removed", "settings.db", Kind::Removal, 0},
        {"the whole data folder removed", "", Kind::Removal, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir data;
        LiveGame game(autoplay(data.path()));
        ASSERT_TRUE(game.waitUntil([&] { return game.count("set") > 50; })) << game.describeEnd() << "\n" << game.err();
        EXPECT_FALSE(fs::exists(data.file("settings.db-shm"))) << "the index should live in the game's memory";

        const std::string target = data.file(c.file);
        const auto walChanged = fs::last_write_time(data.file("settings.db-wal"));
        auto attack = [&] {
            if (c.kind == Kind::Removal) {
                fs::remove_all(target);
            } else if (c.kind == Kind::Header) {
                std::fstream f(target, std::ios::in | std::ios::out | std::ios::binary);
                f.write(noise(c.bytes).data(), static_cast<std::streamsize>(c.bytes));
            } else {
                writeWholeFile(target, noise(c.bytes));
            }
        };
        attack();
        // A write after the attack: the log written on, or the damaged store moved aside. (A
        // checkpoint copying the log's first frames can write a good header back over the damage
        // before the next write looks; then the header is damaged again.)
        const bool written = game.waitUntil([&] {
            std::error_code ec;
            if (c.kind == Kind::Index) return fs::last_write_time(data.file("settings.db-wal"), ec) != walChanged;
            if (c.kind == Kind::Removal) return fs::exists(data.file("settings.db"));
            if (asideCount(data.path()) > 0) return true;
            if (readWholeFile(target).compare(0, 16, std::string("SQLite format 3\0", 16)) == 0) attack();
            return false;
        });
        ASSERT_TRUE(written) << game.describeEnd() << "\n" << game.err();
        const std::size_t seen = game.count("set");
        ASSERT_TRUE(game.waitUntil([&] { return game.count("set") > seen + 50; })) << game.describeEnd() << "\n" << game.err();
        ASSERT_TRUE(game.running()) << game.describeEnd();
        game.stop(SIGKILL);
        ASSERT_TRUE(game.killedBy(SIGKILL)) << game.describeEnd();

        EXPECT_EQ(differences(storeRows(data.path()), loggedValues(game.lines())), "");
        EXPECT_EQ(asideCount(data.path()), c.kind == Kind::Header ? 1u : 0u);
        if (c.kind == Kind::Header) {
            EXPECT_NE(game.err().find("kept as"), std::string::npos) << game.err();
        }
    }
}

TEST(StoreAttacks, ASecondGameOnTheSameFolderStartsNothingAndTheFirstPlaysOn) {
    // With the folder's lock file removed under the first game, the store's own lock still turns
    // the second away the same way.
    for (const bool lockFileRemoved : {false, true}) {
        SCOPED_TRACE(lockFileRemoved ? "the lock file removed" : "the lock file in place");
        TempDir data;
        LiveGame first(autoplay(data.path()));
        ASSERT_TRUE(first.waitUntil([&] { return first.count("set") > 20; })) << first.describeEnd() << "\n" << first.err();
        if (lockFileRemoved) {
            ASSERT_TRUE(fs::remove(data.file("settings.lock")));
        }

        std::vector<std::string> args = localRun(data.path());
        args.insert(args.end(), {"--autoplay", "--event-log", "--quit-after", "5"});
        const GameExit second = runGame(args);
        EXPECT_TRUE(second.exitedWith(3)) << second.describe();
        EXPECT_NE(second.err.find("Already playing"), std::string::npos) << second.err;
        EXPECT_TRUE(eventBodiesOf(second.out).empty()) << "the second game ran: " << second.out.substr(0, 500);

        const std::size_t seen = first.count("set");
        ASSERT_TRUE(first.waitUntil([&] { return first.count("set") > seen + 50; })) << first.describeEnd();
        first.stop(SIGKILL);
        ASSERT_TRUE(first.killedBy(SIGKILL)) << first.describeEnd();
        EXPECT_EQ(differences(storeRows(data.path()), loggedValues(first.lines())), "");

        // The killed game left no lock: the next start plays.
        args.back() = "1";
        const GameExit third = runGame(args);
        EXPECT_TRUE(third.exitedWith(0)) << third.describe();
    }
}

}  // namespace
