// The downloader against a real loopback HTTP server, with delivery driven by director frames.
#include "support/Sockets.h"
#ifdef _WIN32
#include <tlhelp32.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "LoopbackHttpServer.h"
#if TC_TEST_TLS
#include "LoopbackTlsServer.h"
#endif
#include "engine/base/Log.h"
#include "engine/net/Downloader.h"
#include "engine/scene/Director.h"

namespace fs = std::filesystem;
using eng::Downloader;
using eng::DownloaderOptions;
using eng::DownloadTask;
using testnet::LoopbackHttpServer;

namespace {

const std::string kBody = "<Ad_Configure><Enable>true</Enable></Ad_Configure>\n";
const std::string kBody2 = "second file body\n";
const std::string kEarlier = "earlier file that must survive\n";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::vector<std::string> tempFiles(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name.find(".part-") != std::string::npos) found.push_back(name);
    }
    return found;
}

int threadCount() {
    int n = 0;
#ifdef _WIN32
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++n;
    }
    CloseHandle(snapshot);
#else
    DIR* d = ::opendir("/proc/self/task");
    if (!d) return -1;
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] != '.') ++n;
    }
    ::closedir(d);
#endif
    return n;
}

// Waits until the process has `expected` threads and says which it still had if it never does.
// A joined thread's entry can outlive the join for a moment: the kernel wakes the joiner when the
// thread clears its id, and removes the thread from /proc/self/task (or the Windows snapshot)
// only after that, so a count taken right after join() may still include it.
std::string threadCountSettlesAt(int expected, double seconds = 5.0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int n = threadCount();
    while (n != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        n = threadCount();
    }
    if (n == expected) return "";
    std::string seen = std::to_string(n) + " threads, not " + std::to_string(expected);
#ifndef _WIN32
    if (DIR* d = ::opendir("/proc/self/task")) {
        seen += ":";
        while (dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            seen += std::string(" ") + e->d_name + " (" + name + ")";
        }
        ::closedir(d);
    }
#endif
    return seen;
}

// A port on loopback that nothing listens on.
int refusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    tcsock::closeSocket(fd);
    return ntohs(addr.sin_port);
}

// What the handlers of one downloader saw.
struct Seen {
    int successes = 0;
    int errors = 0;
    int code = 0;
    int internal = 0;
    std::string text;
    std::vector<std::string> identifiers;
    int total() const { return successes + errors; }
};

void attach(Downloader& d, Seen& seen) {
    d.onFileTaskSuccess = [&seen](const DownloadTask& task) {
        ++seen.successes;
        seen.identifiers.push_back(task.identifier);
    };
    d.onTaskError = [&seen](const DownloadTask& task, int code, int internal, const std::string& text) {
        ++seen.errors;
        seen.code = code;
        seen.internal = internal;
        seen.text = text;
        seen.identifiers.push_back(task.identifier);
    };
}

class DownloaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Loopback must never go through a proxy from the environment.
        for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            ::unsetenv(v);
        char tmpl[] = "/tmp/tc-net-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        addRoutes();
        ASSERT_TRUE(server_.start());
        eng::Director::getInstance();  // as in the game: the director exists before any download
        eng::EventLog::setEnabled(true);
        eng::EventLog::setStdoutEnabled(false);
        eng::EventLog::setSink([this](const std::string& line) { events_.push_back(line); });
    }

    void TearDown() override {
        // Nothing of this test may still be in flight when the next one starts.
        stepUntil([] { return Downloader::activeTransferCount() == 0; }, 10.0);
        EXPECT_EQ(Downloader::activeTransferCount(), 0u);
        eng::EventLog::setSink(nullptr);
        eng::EventLog::setEnabled(false);
        server_.stop();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    void addRoutes() {
        using S = LoopbackHttpServer;
        server_.route("/file", [](S&, int fd) { S::respond(fd, 200, "OK", kBody); });
        server_.route("/file2", [](S&, int fd) { S::respond(fd, 200, "OK", kBody2); });
        server_.route("/empty", [](S&, int fd) { S::respond(fd, 200, "OK", ""); });
        server_.route("/error", [](S&, int fd) { S::respond(fd, 500, "Internal Server Error", "boom\n"); });
        server_.route("/redirect", [](S&, int fd) {
            S::respond(fd, 302, "Found", "", "Location: /file\r\n");
        });
        server_.route("/redirect-ftp", [](S&, int fd) {
            S::respond(fd, 302, "Found", "", "Location: ftp://127.0.0.1/x\r\n");
        });
        server_.route("/redirect-local-file", [](S&, int fd) {
            S::respond(fd, 302, "Found", "", "Location: file:///etc/passwd\r\n");
        });
        server_.route("/redirect-loop", [](S&, int fd) {
            S::respond(fd, 302, "Found", "", "Location: /redirect-loop\r\n");
        });
        server_.route("/redirect-nowhere", [](S&, int fd) { S::respond(fd, 301, "Moved", "moved\n"); });
        // Declares a body over the test's maxBytes.
        server_.route("/big", [](S&, int fd) { S::respond(fd, 200, "OK", std::string(4096, 'x')); });
        // The same without a length: only counting the bytes can stop it.
        server_.route("/big-stream", [](S&, int fd) {
            if (!S::sendAll(fd, S::header(200, "OK", -1))) return;
            for (int i = 0; i < 64; ++i)
                if (!S::sendAll(fd, std::string(256, 'y'))) return;
        });
        // Promises more than it sends, then closes.
        server_.route("/cut", [](S&, int fd) {
            S::sendAll(fd, S::header(200, "OK", 1000) + std::string(10, 'z'));
        });
        // A byte every 50 ms (20 bytes/s) of a 400-byte body.
        server_.route("/drip", [](S& s, int fd) {
            if (!S::sendAll(fd, S::header(200, "OK", 400))) return;
            for (int i = 0; i < 400; ++i) {
                if (!s.pause(fd, 50) || !S::sendAll(fd, "d")) return;
            }
        });
        // Answers once the test opens the gate.
        server_.route("/gate", [this](S& s, int fd) {
            while (!gateOpen_.load() && s.pause(fd, 2)) {
            }
            S::respond(fd, 200, "OK", kBody);
        });
        // Accepts the request and never answers.
        server_.route("/hang", [](S& s, int fd) {
            while (s.pause(fd, 50)) {
            }
        });
    }

    // Steps director frames until pred holds or `seconds` of real time have passed.
    bool stepUntil(const std::function<bool()>& pred, double seconds = 8.0) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            eng::Director::getInstance()->stepFrame(1 / 60.f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Steps frames for a stretch of real time (to show that nothing arrives).
    void stepFor(double seconds) {
        stepUntil([] { return false; }, seconds);
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    bool sawEvent(const std::string& args) const {
        for (const auto& line : events_) {
            if (line.size() >= args.size() && line.compare(line.size() - args.size(), args.size(), args) == 0 &&
                line.find(" download ") != std::string::npos)
                return true;
        }
        return false;
    }

    std::string dir_;
    std::atomic<bool> gateOpen_{false};  // read by the server's connection threads
    LoopbackHttpServer server_;
    std::vector<std::string> events_;
};

// The User-Agent is the application's (the tests' identity: support/TestEnvironment.cpp) unless
// the options name another; an empty one sends none.
TEST_F(DownloaderTest, TheUserAgentIsTheApplicationsUnlessTheOptionsSayOtherwise) {
    struct Case {
        const char* what;
        const char* userAgent;  // nullptr: the default options
        const char* expectedLine;  // nullptr: no User-Agent line
    } cases[] = {{"default", nullptr, "User-Agent: TavriloCandy-tests\r\n"},
                 {"named", "Other/2", "User-Agent: Other/2\r\n"},
                 {"empty", "", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DownloaderOptions options;
        if (c.userAgent) options.userAgent = c.userAgent;
        Downloader d(options);
        Seen seen;
        attach(d, seen);
        d.createDownloadFileTask(server_.url("/file"), path("ua.xml"), "ua");
        ASSERT_TRUE(stepUntil([&] { return seen.total() > 0; }));
        ASSERT_EQ(seen.successes, 1) << seen.text;
        const std::string head = server_.lastHead("/file");
        if (c.expectedLine) {
            EXPECT_NE(head.find(c.expectedLine), std::string::npos) << head;
        } else {
            EXPECT_EQ(head.find("User-Agent:"), std::string::npos) << head;
        }
    }
}

TEST_F(DownloaderTest, SuccessReplacesTheFileAndIsDeliveredOnce) {
    struct Case {
        const char* route;
        std::string expected;
    } cases[] = {{"/file", kBody}, {"/redirect", kBody}, {"/empty", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        events_.clear();
        std::string target = path("Game_Ad.xml");
        writeFile(target, kEarlier);
        Downloader d;
        Seen seen;
        attach(d, seen);
        std::string url = server_.url(c.route);
        auto task = d.createDownloadFileTask(url, target, "Game_Ad.xml");
        ASSERT_TRUE(task);
        EXPECT_EQ(task->requestURL, url);
        EXPECT_EQ(task->storagePath, target);
        EXPECT_EQ(task->identifier, "Game_Ad.xml");
        EXPECT_GE(Downloader::activeTransferCount(), 1u);

        ASSERT_TRUE(stepUntil([&] { return seen.total() > 0; }));
        stepFor(0.05);
        EXPECT_EQ(seen.successes, 1) << seen.text;
        EXPECT_EQ(seen.errors, 0);
        EXPECT_EQ(seen.identifiers, std::vector<std::string>{"Game_Ad.xml"});
        EXPECT_EQ(readFile(target), c.expected);
        EXPECT_TRUE(tempFiles(dir_).empty());
        EXPECT_TRUE(sawEvent("download " + url + " ok")) << (events_.empty() ? "" : events_.back());
        EXPECT_EQ(Downloader::activeTransferCount(), 0u);
    }
}

TEST_F(DownloaderTest, EveryFaultReportsAnErrorAndKeepsTheEarlierFile) {
    struct Case {
        std::string url;
        int code;
        int internal;  // -1: not checked
    } cases[] = {
        {server_.url("/missing"), Downloader::ErrorHttpStatus, 404},
        {server_.url("/error"), Downloader::ErrorHttpStatus, 500},
        {server_.url("/redirect-nowhere"), Downloader::ErrorHttpStatus, 301},
        {server_.url("/big"), Downloader::ErrorTooLarge, -1},
        {server_.url("/big-stream"), Downloader::ErrorTooLarge, -1},
        {server_.url("/cut"), Downloader::ErrorNetwork, 18 /* CURLE_PARTIAL_FILE */},
        {server_.url("/redirect-ftp"), Downloader::ErrorNetwork, 1 /* CURLE_UNSUPPORTED_PROTOCOL */},
        {server_.url("/redirect-local-file"), Downloader::ErrorNetwork, 1},
        {server_.url("/redirect-loop"), Downloader::ErrorNetwork, 47 /* CURLE_TOO_MANY_REDIRECTS */},
        {server_.url("/drip"), Downloader::ErrorNetwork, 28 /* CURLE_OPERATION_TIMEDOUT */},
        {server_.url("/hang"), Downloader::ErrorNetwork, 28},
        {"http://127.0.0.1:" + std::to_string(refusedPort()) + "/file", Downloader::ErrorNetwork,
         7 /* CURLE_COULDNT_CONNECT */},
        {"file:///etc/passwd", Downloader::ErrorNetwork, 1},
        {"http://[bad", Downloader::ErrorNetwork, 3 /* CURLE_URL_MALFORMAT */},
    };
    DownloaderOptions options;
    options.maxBytes = 1024;
    options.stallSeconds = 1;
    options.lowSpeedBytes = 100;  // the drip's 20 bytes/s counts as stalled
    options.connectTimeoutSeconds = 5;

    // All at once: they share the one worker, and a stalled transfer must not hold up the rest.
    struct Run {
        std::unique_ptr<Downloader> downloader;
        Seen seen;
        std::string target;
    };
    std::vector<std::unique_ptr<Run>> runs;
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto run = std::make_unique<Run>();
        run->target = path("file" + std::to_string(i) + ".xml");
        writeFile(run->target, kEarlier);
        run->downloader = std::make_unique<Downloader>(options);
        attach(*run->downloader, run->seen);
        run->downloader->createDownloadFileTask(cases[i].url, run->target, "id" + std::to_string(i));
        runs.push_back(std::move(run));
    }
    ASSERT_TRUE(stepUntil([&] {
        for (auto& r : runs)
            if (r->seen.total() == 0) return false;
        return true;
    }));
    stepFor(0.05);
    for (size_t i = 0; i < runs.size(); ++i) {
        const Seen& seen = runs[i]->seen;
        SCOPED_TRACE(cases[i].url);
        EXPECT_EQ(seen.successes, 0);
        EXPECT_EQ(seen.errors, 1);
        EXPECT_EQ(seen.code, cases[i].code) << seen.text;
        if (cases[i].internal >= 0) {
            EXPECT_EQ(seen.internal, cases[i].internal) << seen.text;
        }
        EXPECT_FALSE(seen.text.empty());
        EXPECT_EQ(readFile(runs[i]->target), kEarlier);
        EXPECT_TRUE(sawEvent("download " + cases[i].url + " fail"));
    }
    EXPECT_TRUE(tempFiles(dir_).empty());
    EXPECT_EQ(server_.hits("/file"), 0);  // a refused redirect is never followed elsewhere
}

TEST_F(DownloaderTest, EventLineNamesTheUrlAndTheResult) {
    Downloader d;
    Seen seen;
    attach(d, seen);
    d.createDownloadFileTask(server_.url("/file"), path("a.xml"), "a");
    d.createDownloadFileTask(server_.url("/missing"), path("b.xml"), "b");
    ASSERT_TRUE(stepUntil([&] { return seen.total() == 2; }));
    EXPECT_TRUE(sawEvent("download " + server_.url("/file") + " ok"));
    EXPECT_TRUE(sawEvent("download " + server_.url("/missing") + " fail"));
    // A URL with a space still gives a one-line event with the URL as one word.
    events_.clear();
    d.createDownloadFileTask("http://127.0.0.1:1/a b\nc", path("c.xml"), "c");
    ASSERT_TRUE(stepUntil([&] { return seen.total() == 3; }));
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_TRUE(sawEvent("download http://127.0.0.1:1/a%20b%0Ac fail")) << events_[0];
}

TEST_F(DownloaderTest, FileProblemsAreReportedAsFileErrors) {
    Downloader d;
    Seen seen;
    attach(d, seen);
    d.createDownloadFileTask(server_.url("/file"), path("no-such-dir/x.xml"), "x");
    ASSERT_TRUE(stepUntil([&] { return seen.total() == 1; }));
    EXPECT_EQ(seen.errors, 1);
    EXPECT_EQ(seen.code, Downloader::ErrorFileIO);
    EXPECT_EQ(seen.internal, ENOENT);
    EXPECT_FALSE(fs::exists(path("no-such-dir")));
}

TEST_F(DownloaderTest, ManyTasksOfOneDownloaderEachLandInTheirOwnFile) {
    Downloader d;
    Seen seen;
    attach(d, seen);
    const int n = 12;
    for (int i = 0; i < n; ++i) {
        d.createDownloadFileTask(server_.url(i % 2 ? "/file" : "/file2"), path("f" + std::to_string(i)),
                                 std::to_string(i));
    }
    ASSERT_TRUE(stepUntil([&] { return seen.total() == n; }));
    EXPECT_EQ(seen.successes, n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(readFile(path("f" + std::to_string(i))), i % 2 ? kBody : kBody2);
    EXPECT_TRUE(tempFiles(dir_).empty());
}

TEST_F(DownloaderTest, DestroyedWhileRunningDeliversNothingAndCleansUp) {
    std::string target = path("Game_Ad.xml");
    writeFile(target, kEarlier);
    Seen seen;
    {
        Downloader d;  // default stall limits: the drip is slow but not stalled
        attach(d, seen);
        d.createDownloadFileTask(server_.url("/drip"), target, "drip");
        // Wait until bytes have reached the temporary file.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (true) {
            auto temps = tempFiles(dir_);
            if (!temps.empty() && fs::file_size(path(temps[0])) > 0) break;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ASSERT_TRUE(stepUntil([&] { return Downloader::activeTransferCount() == 0 && tempFiles(dir_).empty(); }));
    // The connection is dropped: the server's drip ends long before its 20 s.
    server_.waitIdle();
    stepFor(0.1);
    EXPECT_EQ(seen.total(), 0);
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(readFile(target), kEarlier);
}

TEST_F(DownloaderTest, DestroyedAfterFinishingButBeforeDeliveryDeliversNothing) {
    std::string target = path("Game_Ad.xml");
    Seen seen;
    {
        Downloader d;
        attach(d, seen);
        d.createDownloadFileTask(server_.url("/file"), target, "f");
        // No frames: the result can only wait in the game-thread queue.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (readFile(target) != kBody) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(Downloader::activeTransferCount(), 1u);  // finished, not yet delivered
    }
    ASSERT_TRUE(stepUntil([] { return Downloader::activeTransferCount() == 0; }));
    stepFor(0.05);
    EXPECT_EQ(seen.total(), 0);
    EXPECT_TRUE(events_.empty());
}

TEST_F(DownloaderTest, ResettingTheDirectorWhileResultsArriveDropsThemSafely) {
    // The worker posts results while the game thread tears the director down and makes a new
    // one, again and again: each result is dropped with the director it reached (or refused in
    // between), never handed to a destroyed one, and nothing is delivered without a frame.
    Downloader d;
    Seen seen;
    attach(d, seen);
    const int n = 16;
    for (int i = 0; i < n; ++i) d.createDownloadFileTask(server_.url("/gate"), path("g" + std::to_string(i)), "g");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (server_.hits("/gate") < n) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    gateOpen_.store(true);
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Downloader::activeTransferCount() > 0 && std::chrono::steady_clock::now() < deadline) {
        eng::Director::reset();
        eng::Director::getInstance();
    }
    EXPECT_EQ(Downloader::activeTransferCount(), 0u);
    stepFor(0.05);
    EXPECT_EQ(seen.total(), 0);
    EXPECT_TRUE(events_.empty());

    // The same downloader delivers again through the director that is left.
    d.createDownloadFileTask(server_.url("/file"), path("after.xml"), "after");
    ASSERT_TRUE(stepUntil([&] { return seen.total() == 1; }));
    EXPECT_EQ(seen.successes, 1);
}

TEST_F(DownloaderTest, HandlerMayReplaceItsOwnDownloader) {
    // The game's pattern: the first file's handler replaces the layer's downloader (destroying
    // the one whose handler is running) and starts the next file with the new one.
    std::unique_ptr<Downloader> slot = std::make_unique<Downloader>();
    std::vector<std::string> order;
    slot->onFileTaskSuccess = [&](const DownloadTask& task) {
        order.push_back("first " + task.identifier);
        slot = std::make_unique<Downloader>();  // destroys the caller
        slot->onFileTaskSuccess = [&](const DownloadTask& t) {
            order.push_back("second " + t.identifier);
            slot.reset();  // the last handler destroys its own downloader too
        };
        slot->onTaskError = [&](const DownloadTask&, int, int, const std::string& text) {
            order.push_back("second failed: " + text);
        };
        slot->createDownloadFileTask(server_.url("/file2"), path("b.xml"), "b");
        order.push_back("first done with " + task.identifier);  // task outlives its downloader
    };
    slot->createDownloadFileTask(server_.url("/file"), path("a.xml"), "a");
    ASSERT_TRUE(stepUntil([&] { return order.size() == 3; }));
    stepFor(0.05);
    EXPECT_EQ(order, (std::vector<std::string>{"first a", "first done with a", "second b"}));
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(readFile(path("b.xml")), kBody2);
}

TEST_F(DownloaderTest, ErrorHandlerMayDestroyItsDownloader) {
    auto slot = std::make_unique<Downloader>();
    int errors = 0;
    slot->onTaskError = [&](const DownloadTask& task, int code, int, const std::string&) {
        ++errors;
        slot.reset();
        EXPECT_EQ(task.identifier, "m");
        EXPECT_EQ(code, Downloader::ErrorHttpStatus);
    };
    // Two failures queued for the same downloader: the second must not arrive after the reset.
    slot->createDownloadFileTask(server_.url("/missing"), path("m.xml"), "m");
    slot->createDownloadFileTask(server_.url("/missing"), path("m.xml"), "m");
    ASSERT_TRUE(stepUntil([&] { return Downloader::activeTransferCount() == 0; }));
    stepFor(0.05);
    EXPECT_EQ(errors, 1);
}

TEST_F(DownloaderTest, ShutdownJoinsTheWorkerAndALaterTaskStartsItAgain) {
    Downloader::shutdown();  // any worker of earlier tests
    server_.waitIdle();
    const int before = threadCount();

    Downloader d;
    Seen seen;
    attach(d, seen);
    d.createDownloadFileTask(server_.url("/file"), path("a.xml"), "a");
    EXPECT_GT(threadCount(), before);
    ASSERT_TRUE(stepUntil([&] { return seen.total() == 1; }));
    EXPECT_EQ(seen.successes, 1);

    Downloader::shutdown();
    Downloader::shutdown();  // again: nothing to do
    server_.waitIdle();
    EXPECT_EQ(threadCountSettlesAt(before), "");

    d.createDownloadFileTask(server_.url("/file2"), path("b.xml"), "b");
    ASSERT_TRUE(stepUntil([&] { return seen.total() == 2; }));
    EXPECT_EQ(seen.successes, 2);
    EXPECT_EQ(readFile(path("b.xml")), kBody2);
    Downloader::shutdown();
    server_.waitIdle();
    EXPECT_EQ(threadCountSettlesAt(before), "");
}

TEST_F(DownloaderTest, ShutdownCancelsARunningTransfer) {
    std::string target = path("Game_Ad.xml");
    writeFile(target, kEarlier);
    Downloader d;
    Seen seen;
    attach(d, seen);
    d.createDownloadFileTask(server_.url("/drip"), target, "drip");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (server_.hits("/drip") == 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Downloader::shutdown();
    EXPECT_TRUE(tempFiles(dir_).empty());
    ASSERT_TRUE(stepUntil([&] { return seen.total() == 1; }));
    EXPECT_EQ(seen.errors, 1);
    EXPECT_EQ(seen.code, Downloader::ErrorCancelled);
    EXPECT_EQ(readFile(target), kEarlier);
    EXPECT_TRUE(sawEvent("download " + server_.url("/drip") + " fail"));
}

#if TC_TEST_TLS
TEST_F(DownloaderTest, UntrustedCertificateIsRefused) {
    testnet::LoopbackTlsServer tls;
    ASSERT_TRUE(tls.start());
    std::string target = path("Game_Ad_Configure.xml");
    writeFile(target, kEarlier);
    Downloader d;
    Seen seen;
    attach(d, seen);
    d.createDownloadFileTask(tls.url("/file"), target, "tls");
    ASSERT_TRUE(stepUntil([&] { return seen.total() == 1; }));
    tls.stop();
    EXPECT_EQ(seen.errors, 1);
    EXPECT_EQ(seen.code, Downloader::ErrorNetwork);
    EXPECT_EQ(seen.internal, 60 /* CURLE_PEER_FAILED_VERIFICATION */) << seen.text;
    EXPECT_GE(tls.connections(), 1);
    EXPECT_EQ(tls.requests(), 0);  // nothing was sent over the unverified channel
    EXPECT_EQ(readFile(target), kEarlier);
    EXPECT_TRUE(tempFiles(dir_).empty());
}
#endif

}  // namespace
