# Cross-compiling for 64-bit Windows with Debian's mingw-w64, posix thread model (the win32 model's
# libstdc++ has no std::thread or std::mutex). The libraries come from scripts/windows/libs.sh:
# pass their prefix as -DTC_WINDOWS_PREFIX=DIR (scripts/windows/build.sh does).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-gcc-ar-posix CACHE FILEPATH "archiver")
set(CMAKE_RANLIB x86_64-w64-mingw32-gcc-ranlib-posix CACHE FILEPATH "ranlib")

# try_compile projects run this file again: hand them the prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TC_WINDOWS_PREFIX)
if(NOT TC_WINDOWS_PREFIX AND DEFINED ENV{TC_WINDOWS_PREFIX})
  set(TC_WINDOWS_PREFIX "$ENV{TC_WINDOWS_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${TC_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the Windows prefix, and always the static form (Libs.private included).
if(TC_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} "${TC_WINDOWS_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
set(PKG_CONFIG_EXECUTABLE pkg-config CACHE FILEPATH "pkg-config")
set(PKG_CONFIG_ARGN --static CACHE STRING "pkg-config arguments")

# One self-contained .exe: the C++ runtime and winpthreads linked in, only system DLLs needed.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test executables and the build-time test discovery run under wine, through a script that
# makes a start again when wine itself ended before the program began (scripts/windows/wine-run.sh).
find_program(TC_WINE wine)
if(TC_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/windows/wine-run.sh)
endif()
