#pragma once
// A fresh temporary directory for one test, removed with everything in it at the end.
#include <string>

#include "engine/os/Os.h"

class TempDir {
public:
    TempDir() : path_(eng::os::makeTempFolder("tavrilo-test-")) {}
    ~TempDir() {
        if (!path_.empty()) eng::os::removeTree(path_);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};
