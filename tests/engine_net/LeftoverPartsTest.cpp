// Partial downloads a killed run leaves in the data folder go at the next start; this process's
// own, and anything merely named alike, stay.
#include "engine/net/LeftoverParts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace fs = std::filesystem;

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
        fs::last_write_time(path, c.old ? anHourAgo : inAMinute);
    }
    EXPECT_EQ(eng::removeLeftoverPartFiles(dir.path()), 2);
    for (const Case& c : cases) EXPECT_EQ(fs::exists(dir.file(c.name)), !c.removed) << c.name;
    EXPECT_EQ(eng::removeLeftoverPartFiles(dir.file("no-such-folder")), 0);
}
