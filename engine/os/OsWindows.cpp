// The OS seam on Windows. Every path is UTF-8 on our side and UTF-16 at the system call (the
// narrow "ANSI" calls would read it in the machine's code page); both separators are accepted.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <psapi.h>
#include <shellapi.h>
#include <shlobj.h>

#include "engine/os/Os.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <random>
#include <vector>

namespace eng::os {

namespace {

// Converts in two calls: the first only measures, the second fills a string of exactly that size.
// The length is passed explicitly, so no terminator is counted and an embedded NUL survives. With
// flags 0, malformed UTF-8 turns into replacement characters instead of failing.
std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(std::size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), &out[0], n);
    return out;
}

// The reverse of wide(). A negative length means the text is NUL-terminated and gets measured
// here; callers holding a counted buffer pass its length instead. Null or empty text gives an
// empty string, as does a failed conversion.
std::string narrow(const wchar_t* text, int length = -1) {
    if (!text) return std::string();
    if (length < 0) length = int(std::wcslen(text));
    if (length == 0) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], n, nullptr, nullptr);
    return out;
}

// A system error as an errno-style code and its text, for callers that report either.
int errnoFrom(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return EACCES;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_PARAMETER: return EINVAL;
        default: return EIO;
    }
}

// Turns a system error code into readable UTF-8 text that fits inside a longer message, falling
// back to the number when the system has no text for it.
std::string systemText(DWORD error) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through this
    // argument, hence the cast of a pointer to a pointer; LocalFree below releases it.
    // IGNORE_INSERTS is needed because some messages contain %1 placeholders and no arguments are
    // supplied.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = n ? narrow(buffer, int(n)) : std::string();
    if (buffer) LocalFree(buffer);
    // System messages end in a full stop and a line break, so "Access is denied.\r\n" becomes
    // "Access is denied".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                             text.back() == '.')) {
        text.pop_back();
    }
    if (text.empty()) text = "system error " + std::to_string(error);
    return text;
}

std::string errorText(const std::string& what, DWORD error) { return what + ": " + systemText(error); }

std::string parentFolder(const std::string& path) {
    std::string::size_type slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    return path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

// ---- paths and files ---------------------------------------------------------------------------

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Decides by spelling alone, without touching the disk. "C:\a" counts as absolute, but "C:a" does
// not, since it depends on the current folder of drive C.
bool isAbsolutePath(const std::string& path) {
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) return true;  // \\server
    if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
        isSeparator(path[2])) {
        return true;
    }
    // "\a" is relative to the current drive: absolute enough that no folder is put before it.
    return !path.empty() && isSeparator(path[0]);
}

// Resolves a relative path against the current folder. An empty path, one that is already
// absolute, or one the system cannot resolve comes back unchanged.
std::string absolutePath(const std::string& path) {
    if (path.empty() || isAbsolutePath(path)) return path;
    const std::wstring in = wide(path);
    const DWORD n = GetFullPathNameW(in.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring out(n, L'\0');
    // The measuring call returned a size that includes the terminator, while a successful second
    // call returns the length without it. A result of n or more means the answer grew in between,
    // for instance because the current folder changed, so the buffer holds no usable path.
    const DWORD written = GetFullPathNameW(in.c_str(), n, &out[0], nullptr);
    if (written == 0 || written >= n) return path;
    out.resize(written);
    return narrow(out.c_str(), int(out.size()));
}

// A missing path and one whose attributes cannot be read both give None.
PathKind pathKind(const std::string& path, bool followLinks) {
    if (path.empty()) return PathKind::None;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) return PathKind::None;
    // Tested before the directory flag, because a link to a folder carries both flags and would
    // otherwise be reported as a Folder even when links are not to be followed.
    if (!followLinks && (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return PathKind::Other;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::Folder;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return PathKind::Other;
    return PathKind::File;
}

// Returns -1 for a folder, an empty path or an unreadable one, which keeps those apart from an
// empty file's 0.
long long fileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (path.empty() || !GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return -1;
    }
    // The size arrives as two 32-bit halves: high 1 and low 0 make 4294967296 bytes. Widening
    // before the shift keeps the high half from being lost.
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::FILE* openFile(const std::string& path, const char* mode) {
    return _wfopen(wide(path).c_str(), wide(mode).c_str());
}

// Creates each missing level from the root down, then checks that the whole path is a folder. For
// "C:\a\b" the loop tries "C:\a" and then "C:\a\b". A failure part way leaves the levels already
// made in place.
bool makeFolders(const std::string& dir, std::string* error) {
    if (dir.empty()) {
        if (error) *error = "no folder named";
        return false;
    }
    // Skip the root ("C:\", "\\server\share\") so no step tries to create it.
    std::string::size_type start = 0;
    // For "\\server\share\x" start ends on the separator after the share, so the first folder
    // tried is "\\server\share\x". If there is no such separator, start is npos, the loop is
    // skipped and only the final check decides.
    if (dir.size() >= 2 && isSeparator(dir[0]) && isSeparator(dir[1])) {
        start = dir.find_first_of("/\\", 2);                                        // after server
        if (start != std::string::npos) start = dir.find_first_of("/\\", start + 1);  // after share
    } else if (dir.size() >= 2 && dir[1] == ':') {
        start = 2;
    }
    std::string::size_type pos = start;
    while (pos != std::string::npos) {
        pos = dir.find_first_of("/\\", pos + 1);
        // On the last round pos is npos and substr returns the whole path, so the final level is
        // created even without a trailing separator.
        const std::string partial = dir.substr(0, pos);
        if (partial.empty() || (partial.size() == 2 && partial[1] == ':')) continue;
        if (!CreateDirectoryW(wide(partial).c_str(), nullptr)) {
            const DWORD err = GetLastError();
            // An existing level is expected. Access denied is tolerated too, because a level that
            // already exists may refuse creation while a deeper one allows it; if the path really
            // is unusable, a deeper step or the final check reports it.
            if (err != ERROR_ALREADY_EXISTS && err != ERROR_ACCESS_DENIED) {
                if (error) *error = errorText("cannot create " + partial, err);
                return false;
            }
        }
    }
    if (pathKind(dir) != PathKind::Folder) {
        if (error) *error = dir + " is not a folder";
        return false;
    }
    return true;
}

// Succeeds when nothing is there to remove. DeleteFileW refuses folders, so the last step tries
// the path as a folder, which works only if it is empty or a link to a folder.
bool removeFile(const std::string& path) {
    const std::wstring w = wide(path);
    if (DeleteFileW(w.c_str())) return true;
    const DWORD err = GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return true;
    return RemoveDirectoryW(w.c_str()) != 0;
}

namespace {

bool goneAlready(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Removes path and what is under it, leaving what cannot be removed; a link (symbolic link or
// junction) is removed, not followed. An entry that goes away meanwhile (removed by another
// thread or process) is simply gone. Walked here instead of std::filesystem::remove_all, whose
// mingw-w64 version (GCC 12) never returns when a file vanishes while it walks the folder.
void removeTreeW(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW(path.c_str());
        return;
    }
    // A linked folder is not listed, so the files in its target stay; RemoveDirectoryW below then
    // removes just the link.
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAW entry;
        HANDLE find = FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic, &entry,
                                       FindExSearchNameMatch, nullptr, 0);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                // Every listing includes the folder itself and its parent; descending into them
                // would recurse without end or delete outside the tree.
                if (std::wcscmp(entry.cFileName, L".") == 0 || std::wcscmp(entry.cFileName, L"..") == 0) continue;
                removeTreeW(path + L"\\" + entry.cFileName);
            } while (FindNextFileW(find, &entry));
            // The search handle must be closed before the folder is removed, as an open one keeps
            // the folder in use.
            FindClose(find);
        }
    }
    // Fails if an entry is still inside. The result is ignored because removeTree() looks
    // afterwards whether the path is gone.
    RemoveDirectoryW(path.c_str());
}

}  // namespace

// Returns true only once the system reports the path as not found, so a path that never existed
// succeeds on the first pass. After 50 passes with 1 ms sleeps between them it gives up and
// returns false, possibly with part of the tree removed.
bool removeTree(const std::string& path) {
    std::wstring native = wide(path);
    for (wchar_t& c : native) {
        if (c == L'/') c = L'\\';
    }
    while (native.size() > 3 && native.back() == L'\\') native.pop_back();  // a drive's root keeps its own
    if (native.empty()) return false;
    // A file another thread or process is deleting stays in its folder until that deleter closes
    // it, so the folder cannot go yet: a later pass removes it.
    for (int pass = 0; pass < 50; ++pass) {
        if (pass > 0) Sleep(1);
        removeTreeW(native);
        const DWORD attributes = GetFileAttributesW(native.c_str());
        // An attribute query can also fail for other reasons, such as denied access, so only a
        // "not found" error counts as removed.
        if (attributes == INVALID_FILE_ATTRIBUTES && goneAlready(GetLastError())) return true;
    }
    return false;
}

bool replaceFile(const std::string& from, const std::string& to, std::string* error) {
    // Replaces an existing target (rename() does not on Windows) and returns only once the move
    // has reached the disk.
    if (MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    if (error) *error = errorText("rename to " + to, GetLastError());
    return false;
}

// Records the failure for the caller and returns false, so a method can end with "return
// fail(...)". The last error is read first, before another system call can overwrite it. An err of
// 0 means the errno code is derived from that system error.
bool StagedFile::fail(const std::string& what, int err) {
    const DWORD code = GetLastError();
    errno_ = err ? err : errnoFrom(code);
    error_ = errorText(what, code);
    return false;
}

// Opens a new file whose name is the target plus tag plus six random characters, so that commit()
// can later move it over the target. Any file still staged from an earlier create() is discarded
// first.
bool StagedFile::create(const std::string& target, const std::string& tag) {
    discard();
    target_ = target;
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device entropy;
    std::mt19937 pick(entropy());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = target + tag;
        // Subtracting 1 leaves out the array's terminating NUL, so the index runs from 0 to 61.
        for (int i = 0; i < 6; ++i) name += kLetters[pick() % (sizeof kLetters - 1)];
        // CREATE_NEW: never opens a file someone else made under the same name.
        HANDLE h = CreateFileW(wide(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            handle_ = h;
            path_ = name;
            return true;
        }
        // Only a name clash is worth another random name; errors such as a missing folder would
        // repeat on every attempt.
        if (GetLastError() != ERROR_FILE_EXISTS) return fail("cannot create " + name, 0);
    }
    return fail("cannot create a free name beside " + target, EEXIST);
}

// Needs a successful create() first. A failed write leaves the staged file open and on disk until
// discard() or the next create().
bool StagedFile::write(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // WriteFile takes a 32-bit count, so large data goes out in pieces of at most 1 GiB: 2.5
        // GiB takes at least three calls. The loop advances by what was really written, which may
        // be less than asked.
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : DWORD(size);
        DWORD wrote = 0;
        if (!WriteFile(handle_, bytes, chunk, &wrote, nullptr)) return fail("write", 0);
        bytes += wrote;
        size -= wrote;
    }
    return true;
}

// Flushes, closes and only then moves the staged file over the target, so the target's name never
// refers to data that has not been flushed. Any failure deletes the staged file and leaves the
// error from fail() readable.
bool StagedFile::commit() {
    HANDLE h = handle_;
    // Cleared before the handle is closed, so that discard() on the failure path does not close it
    // a second time.
    handle_ = kNone;
    bool ok = true;
    if (!FlushFileBuffers(h)) ok = fail("fsync", 0);
    // CloseHandle stands first in the condition so that it runs even after a failed flush; testing
    // ok second keeps the earlier error from being overwritten.
    if (!CloseHandle(h) && ok) ok = fail("close", 0);
    if (ok && !MoveFileExW(wide(path_).c_str(), wide(target_).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = fail("rename to " + target_, 0);
    }
    if (!ok) {
        discard();
        return false;
    }
    path_.clear();
    return true;
}

// Does nothing when no file is staged, so it can be called repeatedly. The handle is closed first
// because the file was opened without sharing, and deleting it would fail while it is open.
void StagedFile::discard() {
    if (handle_ != kNone) {
        CloseHandle(handle_);
        handle_ = kNone;
    }
    if (!path_.empty()) {
        DeleteFileW(wide(path_).c_str());
        path_.clear();
    }
}

// Takes the lock without waiting. InUse means that another holder has it, Unavailable that the
// file could not be opened or locked at all; both fill why. A lock already held by this object is
// released first, and handle_ is set only on success.
FolderLock::Result FolderLock::acquire(const std::string& path, std::string& why) {
    release();
    // Shared read/write/delete so another game can open the file and find the lock taken.
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why = errorText("cannot open " + path, GetLastError());
        return Result::Unavailable;
    }
    OVERLAPPED at{};
    // Locks one byte at offset 0. A range may lie beyond the end of the file, so a newly created
    // empty file can be locked as well.
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        // Saved before CloseHandle, which may change the last error.
        const DWORD error = GetLastError();
        CloseHandle(h);
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
            why = path + " is locked by another process";
            return Result::InUse;
        }
        why = errorText("cannot lock " + path, error);
        return Result::Unavailable;
    }
    handle_ = h;
    return Result::Held;
}

void FolderLock::release() {
    if (handle_ == kNone) return;
    CloseHandle(handle_);  // the system drops the lock with the handle
    handle_ = kNone;
}

// ---- folders -----------------------------------------------------------------------------------

std::string userDataFolder() {
    wchar_t* folder = nullptr;
    std::string out;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &folder))) {
        out = narrow(folder);
    }
    // Needed whether or not the call succeeded; freeing null does nothing.
    CoTaskMemFree(folder);
    return out;
}

// Returns an empty string if the path cannot be read.
std::string executableFolder() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (n == 0) return "";
        // A result equal to the buffer size means the path was cut off, so only a smaller one is
        // accepted. Otherwise the buffer doubles from 260 up to 33280 characters, and the search
        // ends there.
        if (n < buffer.size()) return parentFolder(narrow(buffer.data(), int(n)));
        if (buffer.size() >= 32768) return "";
        buffer.resize(buffer.size() * 2);
    }
}

// Creates a new, uniquely named folder and returns its path, or an empty string on failure.
// Removing it is left to the caller.
std::string makeTempFolder(const std::string& prefix) {
    wchar_t base[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, base);
    // When the buffer is too small the call returns the size it needs, so a value above MAX_PATH
    // means base was not filled.
    if (n == 0 || n > MAX_PATH) return "";
    const std::string folder = narrow(base, int(n));
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device entropy;
    std::mt19937 pick(entropy());
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The temporary path already ends in a separator, so the prefix follows it directly.
        std::string name = folder + prefix;
        for (int i = 0; i < 6; ++i) name += kLetters[pick() % (sizeof kLetters - 1)];
        // Creating the folder is itself the test for a free name, which leaves no gap between
        // checking and taking it.
        if (CreateDirectoryW(wide(name).c_str(), nullptr)) return name;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return "";
    }
    return "";
}

// ---- process -------------------------------------------------------------------------------------

long processId() { return static_cast<long>(GetCurrentProcessId()); }

// Windows delivers no asynchronous signals to threads: nothing to block.
BackgroundThreadSignals::BackgroundThreadSignals() { static_cast<void>(saved_); }
BackgroundThreadSignals::~BackgroundThreadSignals() = default;

void yieldToForegroundThreads() {}

bool openWithSystem(const std::string& url) {
    // ShellExecute may start COM-based handlers: it wants COM initialised on the calling thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", wide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // Each successful initialisation, including one on a thread that already had COM, must be
    // balanced. A failed one, such as a thread set up with another threading model, must not be.
    if (SUCCEEDED(com)) CoUninitialize();
    // The returned handle is really a status number: values above 32 mean success.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

// Reads the adapter list only and sends nothing, so true means that a gateway is configured, not
// that it answers.
bool hasNetworkRoute() {
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG rc = ERROR_BUFFER_OVERFLOW;
    // On overflow the call stores the required size in size and the next round allocates it.
    // Adapters can appear between calls, hence more than one retry.
    for (int attempt = 0; attempt < 3 && rc == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        rc = GetAdaptersAddresses(AF_UNSPEC,
                                  GAA_FLAG_INCLUDE_GATEWAYS | GAA_FLAG_SKIP_ANYCAST |
                                      GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                  nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (rc != NO_ERROR) return false;
    for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); a; a = a->Next) {
        // Adapters that are down, loopback ones and those without a gateway, such as host-only
        // networks, do not count.
        if (a->OperStatus == IfOperStatusUp && a->IfType != IF_TYPE_SOFTWARE_LOOPBACK &&
            a->FirstGatewayAddress != nullptr) {
            return true;
        }
    }
    return false;
}

// Both values stay -1 if the system gives no counters. They are KiB, so 52428800 bytes are
// reported as 51200.
void memoryUse(long& residentKiB, long& peakKiB) {
    residentKiB = peakKiB = -1;
    PROCESS_MEMORY_COUNTERS counters;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
        residentKiB = long(counters.WorkingSetSize / 1024);
        peakKiB = long(counters.PeakWorkingSetSize / 1024);
    }
}

}  // namespace eng::os
