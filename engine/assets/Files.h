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
    // The app's writable directory, always ending in a separator; created on first use. Set to ""
    // (or never set) it is defaultWritablePath().
    static void setWritablePath(const std::string& dir);
    static std::string getWritablePath();
    static bool readFile(const std::string& path, std::string& out);
    // The one rule for the data folder when none is given: the application's folder
    // (AppIdentity::dataFolderName) in the user's data folder (eng::os::userDataFolder), else
    // "<name>-data" in the working directory. Ends in a separator.
    static std::string defaultWritablePath();
};

}  // namespace eng
