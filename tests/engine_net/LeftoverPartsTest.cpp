// Partial downloads a killed run leaves in the data folder go at the next start; this process's
// own, and anything merely named alike, stay.
#include "engine/net/LeftoverParts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// An hour before now. libstdc++ on Windows cannot set a folder's time (it opens the path as a
// file), so there the folder's time is set through the system.
void makeAnHourOld(const std::string& path, fs::file_time_type anHourAgo) {
#ifdef _WIN32
    if (fs::is_directory(fs::u8path(path))) {
        HANDLE h = CreateFileW(fs::u8path(path).wstring().c_str(), FILE_WRITE_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER t;
        t.LowPart = now.dwLowDateTime;
        t.HighPart = now.dwHighDateTime;
        t.QuadPart -= 36000000000ULL;  // one hour in 100 ns units
        FILETIME old{t.LowPart, t.HighPart};
        EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &old)) << path;
        CloseHandle(h);
        return;
    }
#endif
    fs::last_write_time(path, anHourAgo);
}

}  // namespace

TEST(LeftoverParts, OnlyEarlierRunsPartialDownloadsAreRemoved) {
    TempDir dir;
    const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const auto inAMinute = fs::file_time_type::clock::now() + std::chrono::minutes(1);
    struct Case {
        const char* name;
        bool folder;
        bool old;
        bool removed;
    };
    const std::vector<Case> cases = {
        {"Game_Ad.xml.part-a1B2c3", false, true, true},
        {"Game_Ad_Configure.xml.part-XyZ009", false, true, true},
        {"Game_Ad.xml.part-k9k9k9", false, false, false},   // a transfer of this process
        {"Game_Ad.xml", false, true, false},
        {"notes.part-1", false, true, false},                // not six characters
        {"notes.part-abcdefg", false, true, false},          // seven
        {"notes.part-ab_def", false, true, false},           // not letters and digits
        {".part-abcdef", false, true, false},                // names nothing before it
        {"settings.db", false, true, false},
        {"saved.part-abcdef", true, true, false},            // a folder
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(c.name);
        if (c.folder) {
            fs::create_directory(path);
        } else {
            std::ofstream(path) << "partial";
        }
        if (c.old) {
            makeAnHourOld(path, anHourAgo);
        } else {
            fs::last_write_time(path, inAMinute);
        }
    }
    EXPECT_EQ(eng::removeLeftoverPartFiles(dir.path()), 2);
    for (const Case& c : cases) EXPECT_EQ(fs::exists(dir.file(c.name)), !c.removed) << c.name;
    EXPECT_EQ(eng::removeLeftoverPartFiles(dir.file("no-such-folder")), 0);
}
