#pragma once
// Force-included into every test source of the Windows build (tests/CMakeLists.txt): the few
// POSIX calls the tests make to set up their world, in their Windows form. Product code never
// sees this; it reaches the OS through engine/os.
#ifdef _WIN32
#ifndef _USE_MATH_DEFINES
#define _USE_MATH_DEFINES  // M_PI
#endif
#include <direct.h>
#include <io.h>
#include <process.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

inline int setenv(const char* name, const char* value, int overwrite) {
    if (!overwrite && std::getenv(name)) return 0;
    return _putenv_s(name, value);
}
// An empty value removes the variable on Windows.
inline int unsetenv(const char* name) { return _putenv_s(name, ""); }

// mkdtemp: the XXXXXX replaced until a new folder could be made.
inline char* mkdtemp(char* pattern) {
    const std::size_t length = std::strlen(pattern);
    if (length < 6 || std::strcmp(pattern + length - 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return nullptr;
    }
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned counter = static_cast<unsigned>(_getpid()) * 2654435761u;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        unsigned n = ++counter * 2654435761u;
        for (std::size_t i = length - 6; i < length; ++i, n /= 36) pattern[i] = kLetters[n % 36];
        if (_mkdir(pattern) == 0) return pattern;
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}
#endif
