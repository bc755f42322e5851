// The OS seam (engine/os) as the engine uses it: files put in place durably and atomically,
// folders made, and the data-folder rule; run by the Linux build and, under wine, the Windows
// one, where the same paths go through UTF-16.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/Files.h"
#include "engine/os/Os.h"
#include "engine/platform/AppIdentity.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

// Croatian, German, Japanese and an emoji (a UTF-16 surrogate pair on Windows).
const std::string kNonAscii = "\xc4\x90ur\xc4\x91" "a M\xc3\xbcller \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8d\xac";

// Gives each test its own temporary folder and deletes it afterwards, so tests can use fixed file
// names without meeting each other's files.
class OsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = os::makeTempFolder("tavrilo-os-");
        // A fatal failure here makes gtest skip the test body, which would otherwise build its
        // paths from an empty folder name.
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override { EXPECT_TRUE(os::removeTree(dir_)); }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    // Returns void because ASSERT_NE needs it. The assertion leaves only this helper, so the
    // calling test carries on after a failed open. Binary mode keeps Windows from translating line
    // ends, so sizes and contents match the text byte for byte.
    static void write(const std::string& file, const std::string& text) {
        std::FILE* f = os::openFile(file, "wb");
        ASSERT_NE(f, nullptr) << file;
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // A file that can't be opened reads as an empty string, the same as an empty file. Checks for
    // absence therefore use pathExists or names() instead.
    static std::string read(const std::string& file) {
        std::string text;
        if (std::FILE* f = os::openFile(file, "rb")) {
            char chunk[256];
            // The last read is usually shorter than the buffer, so only the count returned is
            // appended.
            std::size_t got;
            while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, got);
            std::fclose(f);
        }
        return text;
    }
    // The names in the folder, as UTF-8.
    std::set<std::string> names() const {
        // A set, because directory iteration has no defined order. Only direct entries are listed,
        // not the contents of subfolders.
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(fs::u8path(dir_))) out.insert(e.path().filename().u8string());
        return out;
    }

    // Absolute and without a trailing separator: path() adds the slash itself, and a later test
    // expects absolutePath to return this value unchanged.
    std::string dir_;
};

}  // namespace

TEST_F(OsTest, AStagedFileTakesItsTargetsPlaceWholeOrNotAtAll) {
    for (const std::string& name : {std::string("Game_Ad.xml"), kNonAscii + ".xml"}) {
        SCOPED_TRACE(name);
        const std::string target = path(name);
        write(target, "earlier");
        {
            os::StagedFile file;
            ASSERT_TRUE(file.create(target)) << file.error();
            // Written in two pieces to show that writes append: "new " and "body" become "new
            // body".
            ASSERT_TRUE(file.write("new ", 4));
            ASSERT_TRUE(file.write("body", 4));
            EXPECT_EQ(read(target), "earlier");  // nothing shows before the commit
            ASSERT_TRUE(file.commit()) << file.error();
        }
        EXPECT_EQ(read(target), "new body");  // an existing target is replaced (not so by rename on Windows)

        {
            // The inner block matters: the destructor, run at its end, is what discards the
            // uncommitted data, and the checks after it look at the result.
            os::StagedFile abandoned;
            ASSERT_TRUE(abandoned.create(target));
            ASSERT_TRUE(abandoned.write("half", 4));
        }  // destroyed uncommitted
        EXPECT_EQ(read(target), "new body");
        // The folder must hold the target and nothing else, so a leftover from either the
        // committed or the abandoned file would show up here.
        EXPECT_EQ(names(), std::set<std::string>{name}) << "no staged file left behind";
        // Clears the folder for the second name, whose listing must again contain a single entry.
        ASSERT_TRUE(os::removeFile(target));
    }

    os::StagedFile nowhere;
    // Staging fails already at create when the target's folder doesn't exist, not first at commit.
    // The message names the path and the error number is set.
    EXPECT_FALSE(nowhere.create(path("missing-folder/x.xml")));
    EXPECT_NE(nowhere.error().find("missing-folder"), std::string::npos) << nowhere.error();
    EXPECT_NE(nowhere.errorNumber(), 0);
}

TEST_F(OsTest, ReplacingMovesOverAnExistingFileAndAFailureChangesNothing) {
    write(path("from"), "new");
    write(path("to"), "old");
    std::string error;
    ASSERT_TRUE(os::replaceFile(path("from"), path("to"), &error)) << error;
    EXPECT_EQ(read(path("to")), "new");
    EXPECT_FALSE(os::pathExists(path("from")));

    // With no source to move, the target must keep the "new" it got from the successful call
    // above.
    EXPECT_FALSE(os::replaceFile(path("absent"), path("to"), &error));
    EXPECT_NE(error.find("rename to"), std::string::npos) << error;
    EXPECT_EQ(read(path("to")), "new");
}

// A download's partial file, say, is removed by the download thread while the folder holding it
// is removed on the game thread: the removal still ends, and leaves nothing behind.
TEST_F(OsTest, ATreeIsRemovedWhileAnotherThreadRemovesItsFiles) {
    // How the two threads interleave differs from run to run, so 20 rounds give the race more
    // chances to show. Each uses the same tree name, so a round that left something behind would
    // affect the next.
    for (int round = 0; round < 20; ++round) {
        const std::string tree = path("tree " + kNonAscii);
        std::vector<std::string> files;
        for (int sub = 0; sub < 4; ++sub) {
            const std::string folder = tree + "/sub" + std::to_string(sub);
            ASSERT_TRUE(os::makeFolders(folder));
            for (int i = 0; i < 50; ++i) {
                files.push_back(folder + "/part-" + std::to_string(i));
                write(files.back(), "x");
            }
        }
        // Goes through the 200 files backwards, starting in sub3. Its results are ignored because
        // either thread may reach a file first, and finding it gone is expected.
        std::thread other([&] {
            for (auto it = files.rbegin(); it != files.rend(); ++it) os::removeFile(*it);
        });
        // Kept in a variable and checked only after the join: leaving the test with the thread
        // still joinable would terminate the process.
        const bool removed = os::removeTree(tree);
        other.join();
        EXPECT_TRUE(removed) << "round " << round;
        EXPECT_FALSE(os::pathExists(tree)) << "round " << round;
    }
    EXPECT_TRUE(names().empty());
}

TEST_F(OsTest, FoldersAreMadeThroughEveryMissingLevelAndAFileInTheWayIsAnError) {
    const std::string deep = path(kNonAscii + "/b/c");
    std::string error;
    ASSERT_TRUE(os::makeFolders(deep, &error)) << error;
    EXPECT_EQ(os::pathKind(deep), os::PathKind::Folder);
    // Asking for a folder that is already there counts as success, so callers needn't check first.
    EXPECT_TRUE(os::makeFolders(deep + "/", &error)) << "an existing folder, with a trailing separator";
    write(deep + "/file", "x");
    EXPECT_EQ(os::pathKind(deep + "/file"), os::PathKind::File);
    EXPECT_EQ(os::fileSize(deep + "/file"), 1);
    EXPECT_EQ(os::fileSize(deep), -1);  // a folder has no file size
    // "file" is a regular file, so nothing can be made below it; the call must report this and
    // fill in the message.
    EXPECT_FALSE(os::makeFolders(deep + "/file/below", &error));
    EXPECT_FALSE(error.empty());
    // If the name went through a wrong encoding, the folder might still be reachable by the same
    // call but would be listed under different characters.
    EXPECT_EQ(names(), std::set<std::string>{kNonAscii}) << "one folder, under the name given";
}

TEST_F(OsTest, PathsAreAbsoluteAsTheSystemReadsThem) {
    // The same text can differ by system. On Windows a leading backslash counts as absolute even
    // without a drive, while "C:relative" depends on that drive's current folder and doesn't.
    // Elsewhere a backslash is an ordinary character, so "C:\\Users\\x" is relative.
    struct Case {
        const char* path;
        bool absolute;
    } cases[] = {{"/a/b", true}, {"a/b", false}, {"", false}, {"media", false},
#ifdef _WIN32
                 {"C:\\Users\\x", true}, {"c:/x", true}, {"\\\\server\\share", true}, {"\\a", true},
                 {"C:relative", false},
#else
                 {"C:\\Users\\x", false},
#endif
    };
    for (const auto& c : cases) EXPECT_EQ(os::isAbsolutePath(c.path), c.absolute) << c.path;
    EXPECT_TRUE(os::isAbsolutePath(os::absolutePath("media")));
    EXPECT_EQ(os::absolutePath(dir_), dir_);
    EXPECT_TRUE(os::isAbsolutePath(os::executableFolder())) << os::executableFolder();
}

// The one data-folder rule: the application's folder in the user's data folder.
TEST(DataFolder, IsTheApplicationsFolderInTheUsersDataFolder) {
    const std::string name = appIdentity().dataFolderName;
    ASSERT_FALSE(name.empty());
#ifdef _WIN32
    const std::string appData = os::userDataFolder();  // %APPDATA%, the roaming known folder
    ASSERT_TRUE(os::isAbsolutePath(appData)) << appData;
    EXPECT_EQ(Files::defaultWritablePath(), appData + "/" + name + "/");
#else
    // The rows walk down the fallbacks: an absolute XDG_DATA_HOME wins; unset, empty or relative,
    // it gives way to .local/share under HOME; and if HOME is missing or relative too, a folder
    // named with "-data" is used, made absolute from the current folder.
    struct Case {
        const char* what;
        const char* xdg;   // nullptr: unset
        const char* home;  // nullptr: unset
        std::string expected;
    } cases[] = {
        {"XDG_DATA_HOME", "/x/data", "/home/p", "/x/data/" + name + "/"},
        {"relative XDG_DATA_HOME is ignored", "rel/data", "/home/p", "/home/p/.local/share/" + name + "/"},
        {"empty XDG_DATA_HOME is ignored", "", "/home/p", "/home/p/.local/share/" + name + "/"},
        {"HOME alone", nullptr, "/home/p", "/home/p/.local/share/" + name + "/"},
        {"neither", nullptr, nullptr, os::absolutePath(name + "-data") + "/"},
        {"relative HOME", nullptr, "home/p", os::absolutePath(name + "-data") + "/"},
    };
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    // Copied because setenv and unsetenv may invalidate what getenv returned. The saved pointers
    // are used afterwards only to tell whether the variable was set.
    const std::string xdgBefore = savedXdg ? savedXdg : "", homeBefore = savedHome ? savedHome : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.xdg) setenv("XDG_DATA_HOME", c.xdg, 1); else unsetenv("XDG_DATA_HOME");
        if (c.home) setenv("HOME", c.home, 1); else unsetenv("HOME");
        // The path has to be worked out from the environment on each call for the rows to differ.
        // A non-fatal check lets the loop finish and the variables be restored even after a
        // mismatch.
        EXPECT_EQ(Files::defaultWritablePath(), c.expected);
    }
    // An unset variable is unset again rather than set to an empty string, so later tests find the
    // environment as it was.
    if (savedXdg) setenv("XDG_DATA_HOME", xdgBefore.c_str(), 1); else unsetenv("XDG_DATA_HOME");
    if (savedHome) setenv("HOME", homeBefore.c_str(), 1); else unsetenv("HOME");
#endif
}
