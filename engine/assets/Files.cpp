#include "engine/assets/Files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/base/Log.h"

namespace eng {

namespace {
std::string& mediaRoot() {
    static std::string root = "media";
    return root;
}
std::string& writablePath() {
    static std::string path;
    return path;
}
bool g_writableCreated = false;

std::string absolutePath(const std::string& dir) {
    if (dir.empty() || dir[0] == '/') return dir;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return dir;
    std::string out = cwd;
    if (out.empty() || out.back() != '/') out += '/';
    return out + dir;
}

// mkdir -p. Returns true when the directory exists afterwards.
bool makeDirectories(const std::string& dir) {
    if (dir.empty()) return false;
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = dir.find('/', pos + 1);
        partial = dir.substr(0, pos);
        if (partial.empty()) continue;
        if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
            ENG_LOGW("files", "cannot create '%s': %s", partial.c_str(), std::strerror(errno));
            return false;
        }
    }
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string defaultWritablePath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return std::string(xdg) + "/tavrilo-candy/";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return std::string(home) + "/.local/share/tavrilo-candy/";
    return absolutePath("tavrilo-candy-data/");
}
}  // namespace

void Files::setMediaRoot(const std::string& dir) {
    std::string root = dir;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    mediaRoot() = root;
}

const std::string& Files::getMediaRoot() { return mediaRoot(); }

std::string Files::fullPath(const std::string& mediaPath) {
    if (!mediaPath.empty() && mediaPath[0] == '/') return mediaPath;
    const std::string& root = mediaRoot();
    if (root.empty()) return mediaPath;
    if (mediaPath.empty()) return root;
    return root.back() == '/' ? root + mediaPath : root + "/" + mediaPath;
}

bool Files::exists(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

void Files::setWritablePath(const std::string& dir) {
    std::string path = absolutePath(dir);  // stays right if the working directory changes later
    if (!path.empty() && path.back() != '/') path += '/';
    writablePath() = path;
    g_writableCreated = false;
}

std::string Files::getWritablePath() {
    std::string& path = writablePath();
    if (path.empty()) path = defaultWritablePath();
    if (!g_writableCreated) g_writableCreated = makeDirectories(path.substr(0, path.size() - 1));
    return path;
}

bool Files::readFile(const std::string& path, std::string& out) {
    out.clear();
    // A path that names a file (from the working directory) is read as it is; otherwise a
    // relative path is taken as a media path.
    std::string actual = path;
    struct stat st;
    if (stat(actual.c_str(), &st) != 0 && !path.empty() && path[0] != '/') actual = fullPath(path);
    if (stat(actual.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // C stdio rather than <fstream>: iostreams bring the whole locale library (some 90 KB) into the
    // browser's download.
    std::FILE* in = std::fopen(actual.c_str(), "rb");
    if (!in) return false;
    out.reserve(std::size_t(st.st_size));
    char chunk[16384];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) out.append(chunk, got);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) out.clear();
    return !failed;
}

}  // namespace eng
