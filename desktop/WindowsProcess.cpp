#ifdef _WIN32
#include "desktop/WindowsProcess.h"

#include <SDL.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

namespace desktop {

namespace {

std::string utf8(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return std::string();
    std::string out(std::size_t(n - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
    return out;
}

bool hasHandle(DWORD which) {
    HANDLE h = GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

// Output already redirected (a file, a pipe, wine's Unix terminal) is inherited as it is; with
// none, the console of the program that started us (cmd, PowerShell), if there is one.
void connectOutput() {
    const bool haveOut = hasHandle(STD_OUTPUT_HANDLE), haveErr = hasHandle(STD_ERROR_HANDLE);
    if ((!haveOut || !haveErr) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (!haveOut) std::freopen("CONOUT$", "w", stdout);
        if (!haveErr) std::freopen("CONOUT$", "w", stderr);
        SetConsoleOutputCP(CP_UTF8);  // the game's text is UTF-8
    }
    // Binary: "\n" stays LF (text mode writes CRLF), so event logs match Linux byte for byte.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace

WindowsProcess::WindowsProcess(int argc, char** argv) {
    connectOutput();
    int count = 0;
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) arguments_.push_back(utf8(wide[i]));
        LocalFree(wide);
    } else {
        for (int i = 0; i < argc; ++i) arguments_.push_back(argv[i]);
    }
    for (std::string& a : arguments_) pointers_.push_back(&a[0]);
    pointers_.push_back(nullptr);
    // Our own main stands in for SDL2main (built with SDL_MAIN_HANDLED).
    SDL_SetMainReady();
}

}  // namespace desktop
#endif
