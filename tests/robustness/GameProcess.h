#pragma once
// Runs the real game executable (TC_GAME_EXE) as a child process with the given arguments, its
// stdout and stderr captured in files of a temporary directory (so neither can fill a pipe), and
// waits for it up to a wall-clock limit; a child still running then is killed and reported as hung.
// Test thread only.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"
#include "support/TestPaths.h"


struct GameExit {
    bool hung = false;     // still running at the limit (then killed)
    bool exited = false;   // ended by exit() (not by a signal)
    int code = -1;         // exit code when exited
    int signal = 0;        // the signal that ended it otherwise
    long peakKb = 0;       // the child's peak resident memory (its rusage), KiB
    std::string out, err;  // what it wrote

    bool exitedWith(int expected) const { return !hung && exited && code == expected; }
    // A sanitizer report, an assertion or a crash handler's words on stderr.
    bool reportedAFault() const {
        for (const char* marker : {"runtime error:", "AddressSanitizer", "LeakSanitizer", "Assertion",
                                   "terminate called", "Segmentation"}) {
            if (err.find(marker) != std::string::npos) return true;
        }
        return false;
    }
    std::string describe() const {
        std::ostringstream s;
        if (hung) s << "hung";
        else if (exited) s << "exit " << code;
        else s << "signal " << signal;
        s << "\n--- stderr (end) ---\n" << (err.size() > 3000 ? err.substr(err.size() - 3000) : err);
        return s.str();
    }
};

inline std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// args exclude the program name. limitSeconds is wall time. env: NAME=VALUE entries set in the
// child on top of this process's environment.
inline GameExit runGame(const std::vector<std::string>& args, double limitSeconds = 30,
                        const std::vector<std::string>& env = {}) {
    TempDir io;
    const std::string outPath = io.file("stdout"), errPath = io.file("stderr");
    std::vector<std::string> argvStore;
    argvStore.push_back(TC_GAME_EXE);
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argvStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    GameExit result;
    const pid_t child = fork();
    if (child < 0) {
        result.err = "fork failed";
        return result;
    }
    if (child == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0) _exit(127);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        const int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0) dup2(devNull, STDIN_FILENO);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        for (const std::string& entry : env) {
            const std::size_t eq = entry.find('=');
            setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    int status = 0;
    struct rusage usage {};
    while (true) {
        const pid_t done = wait4(child, &status, WNOHANG, &usage);
        if (done == child) break;
        if (std::chrono::steady_clock::now() > deadline) {
            result.hung = true;
            kill(child, SIGKILL);
            wait4(child, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.peakKb = usage.ru_maxrss;
    if (!result.hung) {
        result.exited = WIFEXITED(status);
        if (result.exited) result.code = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    }
    result.out = readWholeFile(outPath);
    result.err = readWholeFile(errPath);
    return result;
}

// Flags that keep a headless run on this machine: its own data directory, and remote endpoints on
// the discard port, where nothing listens, so both downloads fail at once.
inline std::vector<std::string> localRun(const std::string& dataDir) {
    return {"--headless", "--data-dir", dataDir, "--seed", "3",
            "--ad-config-url", "http://127.0.0.1:9/Game_Ad_Configure.xml",
            "--ad-list-url", "http://127.0.0.1:9/Game_Ad.xml"};
}

// The event lines of a run's stdout without their "t=... " prefix.
inline std::vector<std::string> eventBodiesOf(const std::string& out) {
    std::vector<std::string> bodies;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, 2, "t=") != 0) continue;
        const auto space = line.find(' ');
        if (space != std::string::npos) bodies.push_back(line.substr(space + 1));
    }
    return bodies;
}

// Runs the game headless on dir with the script (written to dir/script.txt) and the event log on.
inline GameExit runScript(const TempDir& dir, const std::string& script, double limitSeconds = 60) {
    writeWholeFile(dir.file("script.txt"), script);
    std::vector<std::string> args = localRun(dir.path());
    args.insert(args.end(), {"--script", dir.file("script.txt"), "--event-log"});
    return runGame(args, limitSeconds);
}

inline bool hasEventBody(const std::vector<std::string>& bodies, const std::string& body) {
    for (const std::string& b : bodies) {
        if (b == body) return true;
    }
    return false;
}
