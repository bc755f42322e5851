/*
 * Clears one folder of partial downloads that an interrupted run left there. Each entry goes
 * through a chain of tests: the shape of its name, then whether it is a regular file, then whether
 * it last changed before this process started. It is deleted only when it passes them all. File
 * system errors arrive as error codes rather than exceptions, so an entry that cannot be examined
 * or removed is passed over and the scan goes on.
 */
#include "engine/net/LeftoverParts.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "engine/base/Log.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTag = "download";
constexpr const char kMarker[] = ".part-";
constexpr std::size_t kMarkerLength = sizeof kMarker - 1;
constexpr std::size_t kSuffixLength = 6;  // what mkstemp puts in place of XXXXXX

// When this process started, to within its static initialisation: the clock file times use.
const fs::file_time_type kProcessStart = fs::file_time_type::clock::now();

bool isPartName(const std::string& name) {
    if (name.size() <= kMarkerLength + kSuffixLength) return false;  // something must precede it
    // "a.png.part-Ab12x9" has 17 characters, so the marker must start at 17 - 6 - 6 = 5.
    const std::size_t at = name.size() - kSuffixLength - kMarkerLength;
    if (name.compare(at, kMarkerLength, kMarker) != 0) return false;
    for (std::size_t i = name.size() - kSuffixLength; i < name.size(); ++i) {
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
}

}  // namespace

int removeLeftoverPartFiles(const std::string& folder) {
    int removed = 0;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return 0;  // no folder yet: nothing left behind
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const fs::path& path = it->path();
        if (!isPartName(path.filename().string())) continue;
        std::error_code entryError;
        // symlink_status looks at the entry itself, so a link is skipped even when it points to a
        // regular file.
        if (!fs::is_regular_file(fs::symlink_status(path, entryError))) continue;
        const fs::file_time_type changed = fs::last_write_time(path, entryError);
        if (entryError || changed >= kProcessStart) continue;
        // A file that vanished meanwhile gives false without an error: it is neither counted nor
        // logged.
        if (fs::remove(path, entryError)) {
            ++removed;
        } else if (entryError) {
            ENG_LOGW(kTag, "cannot remove the leftover %s: %s", path.string().c_str(), entryError.message().c_str());
        }
    }
    if (removed > 0) ENG_LOGI(kTag, "removed %d leftover partial download%s from %s", removed, removed == 1 ? "" : "s", folder.c_str());
    return removed;
}

}  // namespace eng
