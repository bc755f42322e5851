#pragma once
// The real game executable (TC_GAME_EXE) running while a test acts on it: its event log is read
// as it comes (through a pipe the test keeps draining, so the game never blocks on it), stderr
// goes to a file, and the test ends it with a signal of its choice. For faults injected while the
// game runs; GameProcess.h runs a game to its end instead. Test thread only.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "GameProcess.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

class LiveGame {
public:
    explicit LiveGame(const std::vector<std::string>& args) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        std::vector<std::string> argvStore{TC_GAME_EXE};
        argvStore.insert(argvStore.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argvStore) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string errPath = io_.file("stderr");
        pid_ = fork();
        if (pid_ == 0) {
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int devNull = ::open("/dev/null", O_RDONLY);
            if (err < 0 || devNull < 0) _exit(127);
            dup2(out[1], STDOUT_FILENO);
            dup2(err, STDERR_FILENO);
            dup2(devNull, STDIN_FILENO);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            execv(argv[0], argv.data());
            _exit(127);
        }
        ::close(out[1]);
        out_ = out[0];
        fcntl(out_, F_SETFL, O_NONBLOCK);
    }
    ~LiveGame() { stop(SIGKILL); }
    LiveGame(const LiveGame&) = delete;
    LiveGame& operator=(const LiveGame&) = delete;

    // Reads what has arrived, waiting up to timeoutMs for more. False once the output has ended.
    bool pump(int timeoutMs = 10) {
        if (out_ < 0) return false;
        pollfd p{out_, POLLIN, 0};
        ::poll(&p, 1, timeoutMs);
        char chunk[65536];
        for (;;) {
            const ssize_t n = ::read(out_, chunk, sizeof chunk);
            if (n > 0) {
                partial_.append(chunk, static_cast<std::size_t>(n));
                continue;
            }
            if (n == 0) {
                ::close(out_);
                out_ = -1;
            }
            break;
        }
        std::size_t at;
        while ((at = partial_.find('\n')) != std::string::npos) {
            lines_.push_back(partial_.substr(0, at));
            partial_.erase(0, at + 1);
        }
        return out_ >= 0;
    }
    // Keeps reading until done() holds; false when the game ended first or after limitSeconds
    // (real time, a bound for a hung game, never a measure).
    bool waitUntil(const std::function<bool()>& done, double limitSeconds = 60) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
        while (!done()) {
            if (!pump(10) && !done()) return false;
            if (std::chrono::steady_clock::now() > until) return false;
        }
        return true;
    }
    // Event lines seen so far, whole ("t=... KIND ARGS").
    const std::vector<std::string>& lines() const { return lines_; }
    std::size_t count(const std::string& kind) const {
        std::size_t n = 0;
        for (const std::string& line : lines_) n += line.find(" " + kind + " ") != std::string::npos;
        return n;
    }

    // Sends sig (unless the game already ended), reads the rest of its output and reaps it.
    // What ended it: the signal, or an exit.
    void stop(int sig) {
        if (pid_ <= 0) return;
        if (!reaped_) {
            ::kill(pid_, sig);
            int status = 0;
            waitpid(pid_, &status, 0);
            status_ = status;
            reaped_ = true;
        }
        while (pump(0)) {
        }
        pid_ = -1;
    }
    // The game is still running (not reaped, no exit seen).
    bool running() {
        if (reaped_ || pid_ <= 0) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = status;
            reaped_ = true;
            return false;
        }
        return true;
    }
    bool killedBy(int sig) const { return reaped_ && WIFSIGNALED(status_) && WTERMSIG(status_) == sig; }
    std::string describeEnd() const {
        if (!reaped_) return "still running";
        if (WIFSIGNALED(status_)) return "signal " + std::to_string(WTERMSIG(status_));
        return "exit " + std::to_string(WEXITSTATUS(status_));
    }
    std::string err() const { return readWholeFile(io_.file("stderr")); }

private:
    TempDir io_;
    pid_t pid_ = -1;
    int out_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    std::string partial_;
    std::vector<std::string> lines_;
};
