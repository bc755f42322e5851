#include "engine/assets/Files.h"

#include <cstdio>

#include "engine/base/Log.h"
#include "engine/os/Os.h"
#include "engine/platform/AppIdentity.h"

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

std::string withSeparator(std::string path) {
    if (!path.empty() && !os::isSeparator(path.back())) path += '/';
    return path;
}
}  // namespace

std::string Files::defaultWritablePath() {
    const std::string& name = appIdentity().dataFolderName;
    const std::string folder = name.empty() ? std::string("app") : name;
    const std::string userData = os::userDataFolder();
    if (!userData.empty()) return withSeparator(withSeparator(userData) + folder);
    return withSeparator(os::absolutePath(folder + "-data"));
}

void Files::setMediaRoot(const std::string& dir) {
    std::string root = dir;
    while (root.size() > 1 && os::isSeparator(root.back())) root.pop_back();
    mediaRoot() = root;
}

const std::string& Files::getMediaRoot() { return mediaRoot(); }

std::string Files::fullPath(const std::string& mediaPath) {
    if (os::isAbsolutePath(mediaPath)) return mediaPath;
    const std::string& root = mediaRoot();
    if (root.empty()) return mediaPath;
    if (mediaPath.empty()) return root;
    return withSeparator(root) + mediaPath;
}

bool Files::exists(const std::string& path) { return os::pathKind(path) != os::PathKind::None; }

void Files::setWritablePath(const std::string& dir) {
    // Absolute, so it stays right if the working directory changes later.
    writablePath() = dir.empty() ? std::string() : withSeparator(os::absolutePath(dir));
    g_writableCreated = false;
}

std::string Files::getWritablePath() {
    std::string& path = writablePath();
    if (path.empty()) path = defaultWritablePath();
    if (!g_writableCreated) {
        std::string error;
        g_writableCreated = os::makeFolders(path.substr(0, path.size() - 1), &error);
        if (!g_writableCreated) ENG_LOGW("files", "%s", error.c_str());
    }
    return path;
}

bool Files::readFile(const std::string& path, std::string& out) {
    out.clear();
    // A path that names a file (from the working directory) is read as it is; otherwise a
    // relative path is taken as a media path.
    std::string actual = path;
    if (!exists(actual) && !path.empty() && !os::isAbsolutePath(path)) actual = fullPath(path);
    const long long size = os::fileSize(actual);
    if (size < 0) return false;
    // C stdio rather than <fstream>: iostreams bring the whole locale library (some 90 KB) into the
    // browser's download.
    std::FILE* in = os::openFile(actual, "rb");
    if (!in) return false;
    out.reserve(static_cast<std::size_t>(size));
    char chunk[16384];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) out.append(chunk, got);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) out.clear();
    return !failed;
}

}  // namespace eng
