#include "host/LineReader.h"

#include <cerrno>
#include <cstring>

#include "engine/os/Os.h"

namespace host {

namespace {
constexpr std::size_t kChunkBytes = 64 * 1024;
}

LineReader::~LineReader() {
    if (file_) std::fclose(file_);
}

bool LineReader::open(const std::string& path, std::string& error) {
    file_ = eng::os::openFile(path, "rb");  // a UTF-8 path on every system
    if (!file_) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

void LineReader::openText(std::string text) {
    buffer_ = std::move(text);
    eof_ = true;
}

bool LineReader::refill() {
    if (eof_) return false;
    // Drop what was returned, keep the part line.
    buffer_.erase(0, start_);
    start_ = 0;
    const std::size_t had = buffer_.size();
    buffer_.resize(had + kChunkBytes);
    const std::size_t got = std::fread(&buffer_[had], 1, kChunkBytes, file_);
    buffer_.resize(had + got);
    if (got < kChunkBytes) {
        if (std::ferror(file_)) {
            error_ = std::strerror(errno);
            stopped_ = true;
            return false;
        }
        eof_ = true;
    }
    return got > 0;
}

LineReader::Result LineReader::next(std::string& line) {
    if (stopped_) return error_.empty() ? Result::End : Result::Failed;
    std::size_t searched = 0;  // bytes after start_ known to hold no line end
    while (true) {
        const std::size_t end = buffer_.find('\n', start_ + searched);
        const std::size_t length = (end == std::string::npos ? buffer_.size() : end) - start_;
        if (length > kMaxLineBytes) {
            ++number_;
            stopped_ = true;
            buffer_.clear();
            buffer_.shrink_to_fit();
            return Result::TooLong;
        }
        if (end != std::string::npos) {
            line.assign(buffer_, start_, length);
            start_ = end + 1;
            ++number_;
            return Result::Line;
        }
        searched = length;
        if (!refill()) {
            if (stopped_) return Result::Failed;
            if (start_ >= buffer_.size()) return Result::End;
            line.assign(buffer_, start_, std::string::npos);  // the last line, without a line end
            start_ = buffer_.size();
            ++number_;
            return Result::Line;
        }
    }
}

}  // namespace host
