#pragma once
// Reads a text file (a headless script, a recording) one line at a time, never more than one
// line and a read buffer in memory: a file of any size costs at most kMaxLineBytes plus 64 KiB.
// Lines end at '\n' (a '\r' before it stays in the line); the last line needs no line end.
//
// Lifetime: owns its file until destroyed. Threads: one at a time.
#include <cstddef>
#include <cstdio>
#include <string>

namespace host {

class LineReader {
public:
    // The longest line read, in bytes without its line end; a longer one ends the reading.
    static constexpr std::size_t kMaxLineBytes = std::size_t(1) << 20;

    LineReader() = default;
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // False, with the system's reason, when the file cannot be opened.
    bool open(const std::string& path, std::string& error);
    // Reads lines from text held in memory instead.
    void openText(std::string text);

    enum class Result {
        Line,     // `line` holds the next line
        End,      // no more lines
        TooLong,  // the next line is longer than kMaxLineBytes; nothing further is read
        Failed,   // the file could not be read (error() says why); nothing further is read
    };
    Result next(std::string& line);
    // The number of the line `next` returned last (or is too long), counting from 1.
    int lineNumber() const { return number_; }
    const std::string& error() const { return error_; }

private:
    bool refill();

    std::FILE* file_ = nullptr;
    std::string buffer_;      // read but not yet returned
    std::size_t start_ = 0;   // first byte of buffer_ not yet returned
    bool eof_ = false;
    bool stopped_ = false;
    int number_ = 0;
    std::string error_;
};

}  // namespace host
