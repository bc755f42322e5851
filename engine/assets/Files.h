#pragma once
// Where media are read from and where the app may write. Game thread for setters.
#include <string>

namespace eng {

class Files {
public:
    // Directory that media paths like "Background/intro.png" are relative to.
    static void setMediaRoot(const std::string& dir);
    static const std::string& getMediaRoot();
    // Absolute path of a media path (an absolute path is returned as it is).
    static std::string fullPath(const std::string& mediaPath);
    static bool exists(const std::string& path);
    // The app's writable directory, always ending in '/'; created on first use.
    static void setWritablePath(const std::string& dir);
    static std::string getWritablePath();
    static bool readFile(const std::string& path, std::string& out);
};

}  // namespace eng
