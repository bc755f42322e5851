#pragma once
// What a Windows process needs before the game's own main runs: the command line as UTF-8 (the
// C runtime's argv is in the machine's code page) and somewhere for stdout and stderr to go. The
// game is a GUI program, so a double-clicked .exe opens no console window; started from a console
// it writes there (attaching to its parent's console), and redirected to a file or a pipe it
// writes there, in binary mode so every line ends in LF as on Linux. Windows builds only; made
// once, first thing in main, and kept until main returns.
#ifdef _WIN32
#include <string>
#include <vector>

namespace desktop {

class WindowsProcess {
public:
    WindowsProcess(int argc, char** argv);
    int argc() const { return static_cast<int>(pointers_.size()) - 1; }
    char** argv() { return pointers_.data(); }

private:
    std::vector<std::string> arguments_;
    std::vector<char*> pointers_;  // into arguments_, then a null
};

}  // namespace desktop
#endif
