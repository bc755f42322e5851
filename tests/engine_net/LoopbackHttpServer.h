#pragma once
// A small threaded HTTP/1.1 server on 127.0.0.1 (port chosen by the system) for downloader tests.
// One accept thread plus one thread per connection; every response closes its connection.
// Routes are registered before start(); a path without a route answers 404.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testnet {

class LoopbackHttpServer {
public:
    // Connection thread. fd is the client socket; the server closes it after the route returns.
    using Route = std::function<void(LoopbackHttpServer& server, int fd)>;

    LoopbackHttpServer() = default;
    ~LoopbackHttpServer() { stop(); }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    void route(const std::string& path, Route handler) { routes_[path] = std::move(handler); }
    bool start();  // binds and listens; false on failure
    // Closes the listener, wakes every connection and joins all threads.
    void stop();
    // Joins connection threads; each ends when its response is sent or its client goes away.
    void waitIdle();

    int port() const { return port_; }
    std::string url(const std::string& path) const;
    bool stopping() const { return stopping_.load(); }
    // Number of requests seen for path so far. Any thread.
    int hits(const std::string& path) const;
    // The head (request line and headers) of the latest request for path; "" before one. Any thread.
    std::string lastHead(const std::string& path) const;

    // Helpers for routes. sendAll returns false once the peer is gone or the server stops.
    static bool sendAll(int fd, const std::string& data);
    static std::string header(int status, const std::string& reason, long long contentLength,
                              const std::string& extra = "");
    // Sleeps up to ms, returning early (false) if the peer closed or the server is stopping.
    bool pause(int fd, int ms);
    // Full response with a body and Content-Length.
    static void respond(int fd, int status, const std::string& reason, const std::string& body,
                        const std::string& extraHeaders = "");

private:
    struct Connection {
        int fd = -1;
        std::thread thread;
    };
    void acceptLoop();
    void serve(int fd);

    std::map<std::string, Route> routes_;  // fixed once started
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    mutable std::mutex mutex_;  // connections_, hits_
    std::vector<std::unique_ptr<Connection>> connections_;
    std::map<std::string, int> hits_;
    std::map<std::string, std::string> heads_;
};

}  // namespace testnet
