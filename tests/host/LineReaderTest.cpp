// Scripts and recordings are read a line at a time from their files: lines across the read
// buffer's edges, the longest line allowed and one byte more, a last line without its end.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/LineReader.h"
#include "support/TempDir.h"

namespace {

using Result = host::LineReader::Result;
constexpr std::size_t kMax = host::LineReader::kMaxLineBytes;

// What one whole read gave: the lines accepted, the result that ended the loop, and the reader's
// line number at that moment. The result is kept apart so that a case can tell a plain end from a
// refusal that came after good lines.
struct Read {
    std::vector<std::string> lines;
    Result last = Result::End;
    int lastNumber = 0;
};

Read readFile(const std::string& path) {
    host::LineReader reader;
    std::string error;
    Read out;
    EXPECT_TRUE(reader.open(path, error)) << error;
    std::string line;
    while ((out.last = reader.next(line)) == Result::Line) out.lines.push_back(line);
    // A refused line is counted too: after "1" and a line one byte too long, one line has been
    // returned but the number is 2, the line to blame.
    out.lastNumber = reader.lineNumber();
    return out;
}

TEST(LineReader, ReadsFilesLineByLineUpToTheLongestLine) {
    TempDir dir;
    const std::string longest(kMax, 'a');
    // This is 65,533 bytes. With its newline the first copy takes 65,534, so the second starts two
    // bytes before the 64 KiB mark and runs across it.
    const std::string edge(64 * 1024 - 3, 'b');  // its line end falls across the first buffer's edge
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
        Result last;
        int lastNumber;
    };
    const std::vector<Case> cases = {
        {"empty", "", {}, Result::End, 0},
        {"no line end at the end", "a\nb", {"a", "b"}, Result::End, 2},
        {"blank lines and CRLF", "\n\r\nx\r\n", {"", "\r", "x\r"}, Result::End, 3},
        {"across the buffer's edge", edge + "\n" + edge + "\nz", {edge, edge, "z"}, Result::End, 3},
        {"the longest line", "1\n" + longest + "\n2", {"1", longest, "2"}, Result::End, 3},
        {"the longest last line", longest, {longest}, Result::End, 1},
        {"one byte more", "1\n" + longest + "a\n2\n", {"1"}, Result::TooLong, 2},
        {"one byte more, no line end", longest + "a", {}, Result::TooLong, 1},
        {"a NUL is a byte like another", std::string("a\0b\n", 4), {std::string("a\0b", 3)}, Result::End, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("lines.txt");
        // Binary mode keeps Windows from turning each newline into CR LF, which would change the
        // bytes under test. The unnamed stream closes at the end of this statement, so the bytes
        // are in the file before readFile opens it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        const Read got = readFile(path);
        EXPECT_EQ(c.lines, got.lines);
        EXPECT_EQ(c.last, got.last);
        EXPECT_EQ(c.lastNumber, got.lastNumber);
    }
}

TEST(LineReader, AFolderOrAMissingFileSaysWhy) {
    TempDir dir;
    host::LineReader missing;
    std::string error;
    EXPECT_FALSE(missing.open(dir.file("none.txt"), error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    host::LineReader folder;
#ifdef _WIN32
    // Windows refuses to open a folder as a file at all.
    error.clear();
    EXPECT_FALSE(folder.open(dir.path(), error));
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
#else
    // Here the failure comes only with the first read, so a caller has to check next() for Failed
    // as well as open().
    ASSERT_TRUE(folder.open(dir.path(), error)) << "a folder opens, then cannot be read";
    std::string line;
    EXPECT_EQ(Result::Failed, folder.next(line));
    EXPECT_NE(folder.error().find("directory"), std::string::npos) << folder.error();
#endif
}

}  // namespace
