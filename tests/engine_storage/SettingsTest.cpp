// Settings against a real SQLite file in a fresh temporary directory per test.
#include "engine/storage/Settings.h"

#include "engine/base/Log.h"
#include "engine/storage/Journal.h"
#include "StoredValue.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#ifndef _WIN32  // the tests that fork and kill a writer are Linux-only
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using eng::EventLog;
using eng::Settings;

namespace {

// Binary mode keeps the bytes exact, so contents can be compared or damaged at known offsets. A
// file that cannot be opened reads as an empty string, the same as an empty file.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the whole file. An empty string still creates the file with length zero, which the
// "empty file" case below depends on.
void writeAll(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Files in dir named like a store that was moved aside.
std::vector<fs::path> asideFiles(const fs::path& dir) {
    // regex_match must cover the whole name, so settings.db.corrupt-12 and
    // settings.db.corrupt-12-1 count, while a side file such as settings.db.corrupt-12-wal does
    // not. One store moved aside is therefore one entry, whatever moved with it.
    static const std::regex kName(R"(settings\.db\.corrupt-[0-9]+(-[0-9]+)?)");
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (std::regex_match(e.path().filename().string(), kName)) out.push_back(e.path());
    }
    // Directory iteration has no defined order; sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

// Settings and EventLog are used through static calls, so their state outlives a single test. The
// fixture gives each test its own directory, and TearDown resets the shared state before the next
// one.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An unset and an empty TMPDIR are treated alike; both fall back to /tmp.
        const char* base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/settings-test-XXXXXX";
        // mkdtemp replaces the XXXXXX in place, so it needs a writable, null-terminated buffer
        // rather than the string's const data. The chosen name is then read back from that buffer.
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        ASSERT_NE(mkdtemp(buf.data()), nullptr);
        dir_ = buf.data();
    }
    // The store is closed before its directory is deleted. The observer and sink are dropped
    // because tests install lambdas that capture their own locals by reference, and those locals
    // are gone once the test body has ended.
    void TearDown() override {
        Settings::close();
        Settings::setCommitObserver(nullptr);
        EventLog::setSink(nullptr);
        EventLog::setEnabled(false);
        // The error_code overload does not throw, so a directory that cannot be removed does not
        // fail the test.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string dir() const { return dir_.string(); }
    fs::path storeFile() const { return dir_ / "settings.db"; }

    fs::path dir_;
};

TEST_F(SettingsTest, ValuesRoundTripAcrossCloseAndOpen) {
    std::string longValue;
    // Stops at the first line that brings the text to 102400 bytes or more. The check mark takes
    // several bytes in UTF-8, so a long value is also tested with non-ASCII content.
    for (int i = 0; longValue.size() < 100 * 1024; ++i) longValue += "line " + std::to_string(i) + " ✓\n";
    struct StringCase { const char* key; std::string value; };
    const std::vector<StringCase> strings = {
        {"Empty", ""},
        {"Quotes", "say \"hi\" and 'bye'"},
        {"Newlines", "one\ntwo\r\nthree\n"},
        {"Backslash", "C:\\path\\n"},
        {"Utf8", "Żółć – 糖果 – 🍬"},
        {"Long", longValue},
    };
    struct IntCase { const char* key; int value; };
    const std::vector<IntCase> ints = {
        {"Gun", 12}, {"Zero", 0}, {"Negative", -7}, {"Max", INT_MAX}, {"Min", INT_MIN}};

    ASSERT_TRUE(Settings::open(dir()));
    EXPECT_EQ(fs::path(Settings::path()), storeFile());
    for (const auto& c : strings) Settings::setString(c.key, c.value);
    for (const auto& c : ints) Settings::setInt(c.key, c.value);
    Settings::setBool("Sound", true);
    Settings::setBool("Hero_Unlock_01", false);
    // Rewriting a key replaces value and type.
    Settings::setInt("Retyped", 5);
    Settings::setString("Retyped", "five");

    // The first pass reads straight after the sets. It ends with a close and a reopen, so the
    // second pass can only see what the file gave back, including the replaced type of "Retyped".
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "from cache" : "after reopen");
        for (const auto& c : strings) {
            EXPECT_TRUE(Settings::hasKey(c.key)) << c.key;
            EXPECT_EQ(Settings::getString(c.key, "default"), c.value) << c.key;
        }
        for (const auto& c : ints) EXPECT_EQ(Settings::getInt(c.key, 99), c.value) << c.key;
        EXPECT_TRUE(Settings::getBool("Sound"));
        EXPECT_TRUE(Settings::hasKey("Hero_Unlock_01"));
        // The default is the opposite of the stored value, so false here can only come from the
        // store, not from a missing key.
        EXPECT_FALSE(Settings::getBool("Hero_Unlock_01", true));
        EXPECT_EQ(Settings::getString("Retyped"), "five");
        Settings::close();
        // A closed store has no path and no keys. This also shows that the values of the first
        // pass were dropped from memory, without which the second pass would prove nothing about
        // the file.
        EXPECT_EQ(Settings::path(), "");
        EXPECT_FALSE(Settings::hasKey("Gun"));
        ASSERT_TRUE(Settings::open(dir()));
    }
}

TEST_F(SettingsTest, AbsentKeysReadAsDefaults) {
    ASSERT_TRUE(Settings::open(dir()));
    EXPECT_FALSE(Settings::hasKey("Setup_Time_00"));
    // Without a default argument the getters fall back to false, 0 and the empty string; the calls
    // further down pass their own default and must get that back.
    EXPECT_FALSE(Settings::getBool("Setup_Time_00"));
    EXPECT_EQ(Settings::getInt("Hi_Score_1"), 0);
    EXPECT_EQ(Settings::getString("Ad_Url"), "");
    EXPECT_TRUE(Settings::getBool("Setup_Time_00", true));
    EXPECT_EQ(Settings::getInt("Hi_Score_1", 42), 42);
    EXPECT_EQ(Settings::getString("Ad_Url", "x"), "x");
    // Reading does not create the key.
    Settings::close();
    // Reopening makes the check cover the file as well: a key written by one of the reads above
    // would come back here.
    ASSERT_TRUE(Settings::open(dir()));
    EXPECT_FALSE(Settings::hasKey("Hi_Score_1"));
}

TEST_F(SettingsTest, ReadingAsAnotherTypeConverts) {
    ASSERT_TRUE(Settings::open(dir()));
    Settings::setBool("b_true", true);
    Settings::setBool("b_false", false);
    Settings::setInt("i_3", 3);
    Settings::setInt("i_0", 0);
    Settings::setInt("i_neg", -12);
    Settings::setString("s_true", "true");
    Settings::setString("s_false", "false");
    Settings::setString("s_1", "1");
    Settings::setString("s_num", "-45");
    Settings::setString("s_big", "99999999999");
    Settings::setString("s_junk", "12abc");
    Settings::setString("s_space", " 12");
    Settings::setString("s_empty", "");

    // Each row lists what one stored value gives through all three getters. A stored bool reads as
    // 1 or 0, but the string "true" is no number and gives the default 77. A string becomes an int
    // only if the whole text is a number that fits: "-45" works, while "12abc", " 12" and
    // "99999999999" fall back to 77. An empty string is a stored value, so getString returns ""
    // and not "dflt".
    struct Case { const char* key; bool asBool; int asInt; const char* asString; };
    // Defaults passed below are true / 77 / "dflt", so a failed conversion shows as those.
    const Case cases[] = {
        {"b_true", true, 1, "true"},
        {"b_false", false, 0, "false"},
        {"i_3", true, 3, "3"},
        {"i_0", false, 0, "0"},
        {"i_neg", true, -12, "-12"},
        {"s_true", true, 77, "true"},
        {"s_false", false, 77, "false"},
        {"s_1", true, 1, "1"},
        {"s_num", true, -45, "-45"},
        {"s_big", true, 77, "99999999999"},
        {"s_junk", true, 77, "12abc"},
        {"s_space", true, 77, " 12"},
        {"s_empty", true, 77, ""},
    };
    // The second pass runs on a reopened store, so the type must have been saved along with the
    // value: b_true and s_true both read as "true" but differ as ints, 1 against 77.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.key);
            EXPECT_EQ(Settings::getBool(c.key, true), c.asBool);
            EXPECT_EQ(Settings::getInt(c.key, 77), c.asInt);
            EXPECT_EQ(Settings::getString(c.key, "dflt"), c.asString);
        }
        Settings::close();
        ASSERT_TRUE(Settings::open(dir()));
    }
}

// The keys hold quotes, statement ends, LIKE wildcards and a parameter marker. They must reach
// SQLite as data and match only by exact equality.
TEST_F(SettingsTest, SqlLookingKeysArePlainKeys) {
    const std::vector<std::string> keys = {
        "x'); DROP TABLE settings; --",
        "\" OR 1=1 --",
        "key' OR '1'='1",
        "%",
        "_",
        "settings",
        "?1",
        "; PRAGMA journal_mode=DELETE;",
    };
    ASSERT_TRUE(Settings::open(dir()));
    Settings::setInt("Gun", 5);
    // Each key gets its own number, 100 for the first, 101 for the next, so a key that overwrote
    // or matched another would show up as a wrong value.
    for (size_t i = 0; i < keys.size(); ++i) Settings::setInt(keys[i], static_cast<int>(i) + 100);
    Settings::close();
    ASSERT_TRUE(Settings::open(dir()));
    EXPECT_EQ(Settings::getInt("Gun"), 5);
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(Settings::getInt(keys[i]), static_cast<int>(i) + 100) << keys[i];
    }
    // "x" and "key" are what would remain of the first and third keys if they were cut at their
    // quote.
    EXPECT_FALSE(Settings::hasKey("x"));
    EXPECT_FALSE(Settings::hasKey("key"));
    Settings::close();
    // Still one table, still in its journal mode (WAL where there are threads).
    sqlite3* db = nullptr;
    // Settings is closed by now, so this separate connection looks at the file as it was left on
    // disk.
    ASSERT_EQ(sqlite3_open(storeFile().u8string().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // The count would be 0 if the DROP TABLE key had run as SQL, and above 1 if a key had created
    // a table.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE type='table'", -1,
                                 &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 1);
    // The statement is finalized before st is reused, and again before the close, because
    // sqlite3_close refuses a connection that still has open statements.
    sqlite3_finalize(st);
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), eng::storage::kJournalMode);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST_F(SettingsTest, EachSetWritesOneEventLine) {
    std::vector<std::string> lines;
    EventLog::setEnabled(true);
    EventLog::setStdoutEnabled(false);
    // The sink is in place before open, so the exact line count below also shows that opening a
    // new store writes no event line.
    EventLog::setSink([&](const std::string& line) { lines.push_back(line); });
    ASSERT_TRUE(Settings::open(dir()));
    Settings::setInt("Gun", 12);
    Settings::setInt("Hi_Score_1", -3);
    Settings::setBool("Sound", true);
    Settings::setBool("Hero_Unlock_00", false);
    // Covers the characters that need escaping. The quote, newline and backslash come out as
    // two-character sequences, which keeps the event on one line. Strings are quoted, so an empty
    // one shows as "", while ints and bools are written bare.
    Settings::setString("Ad_Url", "http://x/?a=\"1\"\nb\\c");
    Settings::setString("Ad_Admob", "");
    // TearDown does not touch this switch, so the test turns it back on itself.
    EventLog::setStdoutEnabled(true);

    const std::vector<std::string> expected = {
        "set Gun 12",
        "set Hi_Score_1 -3",
        "set Sound true",
        "set Hero_Unlock_00 false",
        "set Ad_Url \"http://x/?a=\\\"1\\\"\\nb\\\\c\"",
        "set Ad_Admob \"\"",
    };
    // Has to be an ASSERT: the loop indexes expected by the positions in lines.
    ASSERT_EQ(lines.size(), expected.size());
    static const std::regex kTime(R"(t=[0-9]+\.[0-9]{3} )");
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        // regex_search would accept a time anywhere in the line, so the position check pins it to
        // the start. For "t=1.250 set Gun 12" the match is 8 characters long, and cutting them
        // leaves "set Gun 12".
        ASSERT_TRUE(std::regex_search(lines[i], m, kTime) && m.position(0) == 0) << lines[i];
        EXPECT_EQ(lines[i].substr(m.length(0)), expected[i]);
    }
}

#ifndef _WIN32
// A child process sets values in a loop and reports each finished set through a pipe; it is
// killed with SIGKILL while still writing: early, and once the checkpoint worker is copying the
// log into the main file. Every set it reported must be in the store.
TEST_F(SettingsTest, SetSurvivesSigkillRightAfterReturn) {
    // The number of reported sets to wait for before the kill. The store is kept between rounds,
    // so later rounds also reopen a file that a killed writer left behind.
    for (int killAfter : {40, 300, 900}) {
        SCOPED_TRACE(killAfter);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        Settings::close();  // the child must not inherit an open connection
        pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child must leave through _exit or a signal. Returning from here would run the rest
        // of the test program a second time in the copied process.
        if (child == 0) {
            close(fds[0]);
            alarm(20);  // never outlive a broken parent
            if (!Settings::open(dir())) _exit(3);
            Settings::setString("Ad_Url", "written before the kill");
            for (int i = 1;; ++i) {
                Settings::setInt("Gun", i);
                // The number is sent only after setInt has returned, so each number in the pipe
                // stands for a finished set. A write this small to a pipe is atomic, so the parent
                // does not get half a number.
                if (write(fds[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(4);
            }
        }
        // The parent has to close its copy of the write end. Otherwise the draining loop below
        // would not see end of file after the child's death and would block.
        close(fds[1]);
        int last = 0;
        while (last < killAfter) {
            int got = 0;
            // If the child exits early, the pipe reaches end of file, read returns 0 and the test
            // fails here instead of waiting.
            ASSERT_EQ(read(fds[0], &got, sizeof got), static_cast<ssize_t>(sizeof got));
            last = got;
        }
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        // Once the child has been reaped, it writes no more and its file locks are released.
        // Numbers already in the pipe stay readable after its death.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Drain what the child reported before it died.
        int got = 0;
        while (read(fds[0], &got, sizeof got) == static_cast<ssize_t>(sizeof got)) last = got;
        close(fds[0]);
        // Tells the intended kill from the child's own exits with 3 or 4 and from the SIGALRM of
        // its alarm.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        ASSERT_TRUE(Settings::open(dir()));
        EXPECT_TRUE(asideFiles(dir_).empty());
        // The last set may have been committed without being reported. With last at 310, the store
        // may hold 310 or 311; 309 would be a lost write and 312 cannot have been reached.
        EXPECT_GE(Settings::getInt("Gun"), last);
        EXPECT_LE(Settings::getInt("Gun"), last + 1);  // at most the one set that was in flight
        EXPECT_EQ(Settings::getString("Ad_Url"), "written before the kill");
    }
}
#endif

// Builds a SQLite file with someone else's schema. keepWal leaves the last insert only in the
// -wal file, so moving the store aside must move that file too to keep the data.
void makeForeignDb(const fs::path& path, const char* createSql, bool keepWal) {
    // The ASSERT macros return only from this helper, not from the test that called it, so the
    // caller goes on after a failure here.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.u8string().c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(db, createSql, nullptr, nullptr, &err), SQLITE_OK) << err;
    if (keepWal) {
        // Needs a one-column table t from createSql. The journal mode is switched first, so the
        // insert goes to the log and not to the main file.
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL; INSERT INTO t VALUES('in-wal');",
                               nullptr, nullptr, &err),
                  SQLITE_OK)
            << err;
        // Closing the last connection normally copies the log into the main file and deletes it.
        // This option turns that off, so the -wal file stays on disk.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    sqlite3_close(db);
}

// Returns the first column of the first row as text, or a marker telling which stage failed, so
// that a failed comparison explains itself. The column must not be NULL, because its text pointer
// is assigned directly to a string.
std::string firstValue(const fs::path& path, const char* sql) {
    sqlite3* db = nullptr;
    std::string out = "<open failed>";
    // Without the CREATE flag a missing file is an error instead of a new empty database. SQLite
    // looks for the log under the database's name plus "-wal", so "in-wal" is found only if the
    // log was moved under the matching name.
    if (sqlite3_open_v2(path.u8string().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        out = "<no row>";
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        sqlite3_finalize(st);
    }
    // Also reached after a failed open, since SQLite normally hands out a handle even then and it
    // has to be closed.
    sqlite3_close(db);
    return out;
}

TEST_F(SettingsTest, UnusableFilesAreMovedAsideAndAFreshStoreWorks) {
    // The fixed seed gives the same garbage on every run.
    std::mt19937 rng(1234);
    std::string garbage(8192, '\0');
    for (char& c : garbage) c = static_cast<char>(rng());

    enum class Kind { Bytes, Foreign };
    struct Case {
        const char* name;
        Kind kind;
        std::string bytes;       // Bytes: file content
        const char* createSql;   // Foreign: schema and data
        bool keepWal;
        const char* checkSql;    // Foreign: query on the file moved aside
        const char* checkValue;
    };
    // The cases fail at different points: content that is no database, databases with other
    // tables, the right application id with wrong columns, the right columns without the id, and a
    // foreign id with no tables. The empty file is special because SQLite itself accepts a
    // zero-length file as a new database, yet the store must move it aside.
    const std::vector<Case> cases = {
        {"random bytes", Kind::Bytes, garbage, nullptr, false, nullptr, nullptr},
        {"empty file", Kind::Bytes, "", nullptr, false, nullptr, nullptr},
        {"text file", Kind::Bytes, "Gun=12\nSound=true\n", nullptr, false, nullptr, nullptr},
        {"foreign schema", Kind::Foreign, "",
         "CREATE TABLE t(name TEXT); INSERT INTO t VALUES('theirs');", false,
         "SELECT name FROM t", "theirs"},
        {"foreign db with its WAL", Kind::Foreign, "",
         "CREATE TABLE t(name TEXT);", true, "SELECT name FROM t", "in-wal"},
        {"settings table with other columns", Kind::Foreign, "",
         // Our application id ("TCND"), but not our columns.
         "PRAGMA application_id=1413697092;"
         "CREATE TABLE settings(k, v); INSERT INTO settings VALUES('x', 1);", false,
         "SELECT k FROM settings", "x"},
        {"our columns without our application id", Kind::Foreign, "",
         "CREATE TABLE settings(key TEXT PRIMARY KEY, type TEXT, value);"
         "INSERT INTO settings VALUES('Gun', 'int', 5);",
         false, "SELECT key FROM settings", "Gun"},
        {"other application id, no tables", Kind::Foreign, "", "PRAGMA application_id=7;", false,
         "PRAGMA application_id", "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case leaves the store open, so it is closed before its directory is wiped.
        // Starting from an empty directory keeps the count of files moved aside at one per case.
        Settings::close();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        if (c.kind == Kind::Bytes) {
            writeAll(storeFile(), c.bytes);
        } else {
            makeForeignDb(storeFile(), c.createSql, c.keepWal);
            if (c.keepWal) {
                // Guards the setup: without a -wal file, this case would not test that the log
                // moves along with the database.
                ASSERT_TRUE(fs::exists(dir_ / "settings.db-wal"));
            }
        }

        ASSERT_TRUE(Settings::open(dir()));
        // Some of the rejected files contain a Gun of their own, 12 in the text file and 5 in the
        // table without the application id. Neither may leak into the fresh store.
        EXPECT_FALSE(Settings::hasKey("Gun"));
        Settings::setInt("Gun", 31);
        Settings::close();

        auto aside = asideFiles(dir_);
        ASSERT_EQ(aside.size(), 1u);
        if (c.kind == Kind::Bytes) {
            // The file moved aside must be identical to the original, so that nothing of the
            // user's data is lost.
            EXPECT_EQ(readAll(aside[0]), c.bytes);
        } else {
            EXPECT_EQ(firstValue(aside[0], c.checkSql), c.checkValue);
        }
        // The second open checks that the store accepts the file it has just created: the value is
        // there and no further file is moved aside.
        ASSERT_TRUE(Settings::open(dir()));
        EXPECT_EQ(Settings::getInt("Gun"), 31);
        EXPECT_TRUE(asideFiles(dir_).size() == 1u) << "a good store must not be moved aside";
    }
}

TEST_F(SettingsTest, DamagedStoreIsMovedAsideEachTimeUnderANewName) {
    // The second round opens the fresh store left by the first, fills it and damages it again, so
    // two files must end up side by side.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(Settings::open(dir()));
        for (int i = 0; i < 200; ++i) Settings::setString("k" + std::to_string(i), std::string(50, 'v'));
        Settings::close();
        // With a log left over, its pages would take precedence over those in the main file and
        // could hide the damage done below.
        ASSERT_FALSE(fs::exists(dir_ / "settings.db-wal")) << "close should checkpoint";
        // Overwrite the table's pages after the header page with garbage.
        std::string bytes = readAll(storeFile());
        // Makes sure there are several pages behind the first one to overwrite.
        ASSERT_GT(bytes.size(), 3 * 4096u);
        // The first 4096 bytes stay intact, so the file still has a valid header and the damage
        // lies in the pages behind it. The pattern follows the low byte of the offset: 0xA5 at
        // 4096, 0xA4 at 4097.
        for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5 ^ i);
        writeAll(storeFile(), bytes);

        ASSERT_TRUE(Settings::open(dir()));
        EXPECT_FALSE(Settings::hasKey("k0"));
        Settings::setBool("Sound", true);
        EXPECT_EQ(asideFiles(dir_).size(), static_cast<size_t>(round + 1));
        Settings::close();
    }
    auto aside = asideFiles(dir_);
    ASSERT_EQ(aside.size(), 2u);
    EXPECT_NE(aside[0], aside[1]);
    ASSERT_TRUE(Settings::open(dir()));
    // Sound was written to the fresh store of the last round, which shows that the replacement is
    // kept on disk.
    EXPECT_TRUE(Settings::getBool("Sound"));
}

TEST_F(SettingsTest, WithoutAStoreValuesLiveInMemory) {
    // A regular file stands where a parent directory would be needed, which makes the open below
    // fail.
    writeAll(dir_ / "file", "x");
    // A directory below a regular file cannot be created.
    EXPECT_FALSE(Settings::open((dir_ / "file" / "sub").string()));
    EXPECT_EQ(Settings::path(), "");
    // After a failed open the setters and getters still work together, but nothing reaches a file.
    Settings::setInt("Gun", 8);
    Settings::setString("Ad_Url", "u");
    EXPECT_EQ(Settings::getInt("Gun"), 8);
    EXPECT_EQ(Settings::getString("Ad_Url"), "u");
    EXPECT_TRUE(Settings::hasKey("Gun"));
    EXPECT_FALSE(Settings::open(""));
}

TEST_F(SettingsTest, OpeningAnotherDirectoryClosesTheFirst) {
    fs::path a = dir_ / "a", b = dir_ / "b";
    ASSERT_TRUE(Settings::open(a.string()));  // creates the missing directory
    Settings::setInt("Gun", 1);
    // Opens b without closing a first. The Gun of a must vanish from memory here, yet still be in
    // a's file when it is opened again below.
    ASSERT_TRUE(Settings::open(b.string()));
    EXPECT_EQ(fs::path(Settings::path()), b / "settings.db");
    EXPECT_FALSE(Settings::hasKey("Gun"));
    Settings::setInt("Gun", 2);
    ASSERT_TRUE(Settings::open(a.string()));
    EXPECT_EQ(Settings::getInt("Gun"), 1);
    ASSERT_TRUE(Settings::open(b.string()));
    EXPECT_EQ(Settings::getInt("Gun"), 2);
}

TEST_F(SettingsTest, TheCommitObserverHearsEachCommittedWriteOnce) {
    struct Heard {
        bool batch;
        std::string gunInStore;  // what another connection read at that moment
        size_t linesBefore;      // `set` lines already told
        std::string changed;     // the commit's entries, "key type text" joined by "; "
    };
    std::vector<Heard> heard;
    std::vector<std::string> lines;
    EventLog::setSink([&](const std::string& line) { lines.push_back(line); });
    // Runs inside the setter or the end of the batch and records the state at that moment. Reading
    // Gun through storedValue, and not through Settings, shows what has really been committed.
    Settings::setCommitObserver([&](bool batch, const std::vector<Settings::Entry>& changed) {
        std::string text;
        for (const Settings::Entry& e : changed) text += (text.empty() ? "" : "; ") + e.key + " " + e.type + " " + e.text;
        heard.push_back({batch, storedValue(storeFile().string(), "Gun").value_or("<none>"), lines.size(), text});
    });

    // No store: nothing is committed, so nothing is heard.
    Settings::setInt("Gun", 1);
    EXPECT_TRUE(heard.empty());

    ASSERT_TRUE(Settings::open(dir()));
    Settings::setInt("Gun", 2);
    Settings::setBool("Sound", true);
    { Settings::Batch empty; }
    {
        Settings::Batch purchase;
        // Writes the value Gun already has; the entry later carries the batch's last value, 3, but
        // keeps the place of this first write.
        Settings::setInt("Gun", 2);
        {
            Settings::Batch inner;  // nested: only the outermost commits
            Settings::setBool("Hero_Unlock_01", true);
        }
        Settings::setString("Hero_Select", "1");
        Settings::setInt("Gun", 3);  // the same key again: once, with its last value
        // Changes the type as well as the value, so the single entry for this key must say int and
        // not string.
        Settings::setInt("Hero_Select", 1);
        EXPECT_EQ(heard.size(), 2u) << "nothing is heard before the batch commits";
    }
    // Two single sets and one batch make three calls. The empty batch commits nothing and is not
    // heard, and the inner batch is not heard on its own.
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_FALSE(heard[0].batch);
    EXPECT_EQ(heard[0].gunInStore, "2") << "heard after the commit";
    EXPECT_EQ(heard[0].changed, "Gun int 2");
    EXPECT_FALSE(heard[1].batch);
    EXPECT_EQ(heard[1].changed, "Sound bool true");
    EXPECT_TRUE(heard[2].batch);
    EXPECT_EQ(heard[2].gunInStore, "3");
    // lines has not grown since the call, so all set lines of the batch were out before the
    // observer ran.
    EXPECT_EQ(heard[2].linesBefore, lines.size()) << "heard after the batch's set lines";
    EXPECT_EQ(heard[2].changed, "Gun int 3; Hero_Unlock_01 bool true; Hero_Select int 1");

    // It stays across close and open; an empty function removes it.
    Settings::close();
    ASSERT_TRUE(Settings::open(dir()));
    Settings::setInt("Gun", 4);
    EXPECT_EQ(heard.size(), 4u);
    Settings::setCommitObserver(nullptr);
    Settings::setInt("Gun", 5);
    EXPECT_EQ(heard.size(), 4u);
}

}  // namespace

#ifdef _WIN32
// The store keeps its locks and its log's index inside the game's process on Windows. A handle
// of SQLite's plain "win32" file system is what another process has: it finds the store locked
// until the game closes it, then reads every committed value. A reader of the game's own process
// shares the in-process index and sees each commit at once.
TEST_F(SettingsTest, OtherProcessesFindTheOpenStoreLockedAndReadItAfterClose) {
    // Returns the result of the first step that fails, or of sqlite3_step if none does: SQLITE_ROW
    // when a row was read, SQLITE_BUSY when the lock got in the way at any stage. The text is
    // copied before the statement is finalized, since its pointer is not valid afterwards.
    auto viaOwnHandles = [&](const char* sql, std::string* value) {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(storeFile().u8string().c_str(), &db, SQLITE_OPEN_READWRITE, "win32");
        sqlite3_stmt* st = nullptr;
        if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(st);
        if (rc == SQLITE_ROW && value) *value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return rc;
    };
    ASSERT_TRUE(Settings::open(dir()));
    Settings::setInt("Gun", 2);
    {
        Settings::Batch purchase;
        Settings::setInt("Gun", 3);
        Settings::setBool("Hero_Unlock_01", true);
    }
    // The batch has been committed at the end of its scope, and a reader in this process sees it
    // while the store is still open.
    EXPECT_EQ(storedValue(storeFile().u8string(), "Gun").value_or("<none>"), "3");
    std::string gun;
    EXPECT_EQ(viaOwnHandles("SELECT value FROM settings WHERE key='Gun'", &gun), SQLITE_BUSY);
    EXPECT_EQ(viaOwnHandles("UPDATE settings SET value=9 WHERE key='Gun'", nullptr), SQLITE_BUSY);
    Settings::setInt("Gun", 4);  // the game writes on after the refused handles have gone
    EXPECT_EQ(storedValue(storeFile().u8string(), "Gun").value_or("<none>"), "4");

    Settings::close();
    EXPECT_EQ(viaOwnHandles("SELECT value FROM settings WHERE key='Gun'", &gun), SQLITE_ROW);
    EXPECT_EQ(gun, "4");
    ASSERT_TRUE(Settings::open(dir()));
    EXPECT_EQ(Settings::getInt("Gun"), 4);
    EXPECT_TRUE(Settings::getBool("Hero_Unlock_01"));
}
#endif

TEST_F(SettingsTest, BatchIsStoredWholeOrNotAtAll) {
    ASSERT_TRUE(Settings::open(dir()));
    Settings::setInt("Gun", 6000);
    std::vector<std::string> lines;
    // Installed after the first set, so lines holds only what the batch writes.
    EventLog::setSink([&lines](const std::string& line) { lines.push_back(line); });
    {
        Settings::Batch purchase;
        Settings::setInt("Gun", 1000);
        Settings::setBool("Hero_Unlock_01", true);
        EXPECT_EQ(Settings::getInt("Gun"), 1000);  // reads see the batch at once
        EXPECT_TRUE(lines.empty());                // but nothing is told before the commit
    }
    // The lines come out at the commit, in the order of the sets. They are searched, not compared
    // whole, because each starts with a time.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("set Gun 1000"), std::string::npos);
    EXPECT_NE(lines[1].find("set Hero_Unlock_01 true"), std::string::npos);
    EventLog::setSink(nullptr);

#ifndef _WIN32
    // A process killed inside a batch keeps none of it.
    Settings::close();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(20);
        if (!Settings::open(dir())) _exit(3);
        // The batch is begun and never ended. SIGKILL cannot be caught, so no destructor or exit
        // handler gets a chance to commit it.
        Settings::beginBatch();
        Settings::setInt("Gun", 0);
        Settings::setBool("Hero_Unlock_02", true);
        raise(SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_TRUE(Settings::open(dir()));
    // 1000 is the value of the batch committed earlier. A 0 here, or Hero_Unlock_02 below, would
    // mean that part of the unfinished batch was stored.
    EXPECT_EQ(Settings::getInt("Gun"), 1000);
    EXPECT_TRUE(Settings::getBool("Hero_Unlock_01"));
    EXPECT_FALSE(Settings::getBool("Hero_Unlock_02"));
#endif
}
