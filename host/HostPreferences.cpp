/*
 * Turns the mute preference into a line of text and back, and keeps that text in a file through a
 * pair of read and write callbacks. Loading passes the stored text to the parser, which changes
 * only what a well-formed line names. A change of value updates memory first and then writes the
 * whole text out.
 */
#include "host/HostPreferences.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "engine/base/Log.h"

namespace host {

namespace {

constexpr const char* kTag = "host";

bool readWhole(const std::string& path, std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    text.clear();
    char buffer[512];
    std::size_t n = 0;
    // The file is a few bytes; a huge one is not ours and is read no further than this.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < 64 * 1024) text.append(buffer, n);
    // A file cut off at the size limit still counts as read; only an I/O error answers false.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool writeWhole(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".new";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        ENG_LOGW(kTag, "cannot write %s: %s", temporary.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The call stands before `&& ok` so that it runs even after a failed write; for fclose below,
    // that releases the file.
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        ENG_LOGW(kTag, "cannot write %s: %s", path.c_str(), std::strerror(errno));
        std::remove(temporary.c_str());
    }
    return ok;
}

}  // namespace

HostPreferences::Store HostPreferences::fileIn(const std::string& folder) {
    const std::string path = folder + kFileName;
    Store store;
    // The path is captured by value, since the callbacks outlive this call.
    store.read = [path](std::string& text) { return readWhole(path, text); };
    store.write = [path](const std::string& text) { return writeWhole(path, text); };
    return store;
}

void HostPreferences::load() {
    std::string stored;
    if (store_.read && store_.read(stored)) read(stored);
}

void HostPreferences::setMuted(bool muted) {
    if (muted == muted_) return;
    muted_ = muted;
    save();
}

std::string HostPreferences::text() const { return std::string("muted ") + (muted_ ? "1" : "0") + "\n"; }

void HostPreferences::read(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name, value, extra;
        // Exactly two words pass: "muted 1" is taken, "muted" and "muted 1 x" are skipped.
        if (!(words >> name >> value) || (words >> extra)) continue;
        // "muted 2" changes nothing; of several valid lines the last wins.
        if (name == "muted" && (value == "0" || value == "1")) muted_ = value == "1";
    }
}

void HostPreferences::save() {
    // The result is dropped: after a failed write the new value still holds in memory.
    if (store_.write) store_.write(text());
}

}  // namespace host
