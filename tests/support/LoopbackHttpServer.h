#pragma once
// A small threaded HTTP/1.1 server on 127.0.0.1 for tests of the downloader and its users.
//
// It listens on an ephemeral port from construction until stop() or destruction. Each connection
// is served on its own thread: one request, one response, then the connection closes. Responses
// are looked up by the request path (without the query string); an unknown path gets 404.
// Routes can be changed at any time from the test thread; a route can be held, which makes its
// requests wait until release() (or stop()), so a test can keep a download in flight while it
// drives frames.
//
// Use:
//   LoopbackHttpServer server;                       // ASSERT_TRUE(server.ok())
//   server.setRoute("/a.xml", HttpReply::ok("<r/>"));
//   std::string url = server.url("/a.xml");          // "http://127.0.0.1:PORT/a.xml"
//   ... server.requestCount("/a.xml") ...
//
// Thread-safe: every public member may be called from any thread.
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tc_test {

struct HttpReply {
    enum class Fault {
        None,
        CutBody,       // announce the whole body's Content-Length, send half of it, close
        CloseAtOnce,   // close the connection without sending anything
    };
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // extra response headers
    Fault fault = Fault::None;
    bool held = false;  // answer only after release(path)

    static HttpReply ok(std::string body);
    static HttpReply error(int status);
    static HttpReply redirect(const std::string& location, int status = 302);
    // status 200 with `bytes` bytes of filler ('x').
    static HttpReply large(std::size_t bytes);
    static HttpReply cut(std::string body);
    HttpReply& hold() { held = true; return *this; }
};

class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // False if the socket could not be bound; then nothing is served.
    bool ok() const { return listenFd_ >= 0; }
    int port() const { return port_; }
    // "http://127.0.0.1:PORT" + path.
    std::string url(const std::string& path) const;

    void setRoute(const std::string& path, HttpReply reply);
    void removeRoute(const std::string& path);
    // Lets waiting and future requests of a held route answer (the route stays, no longer held).
    void release(const std::string& path);

    // Requests received for path so far (counted when the request line has been read).
    int requestCount(const std::string& path) const;
    // Paths of all requests so far, in order of arrival.
    std::vector<std::string> requestLog() const;
    // Waits up to timeoutMs of wall time until path has had at least n requests.
    bool waitForRequests(const std::string& path, int n, int timeoutMs) const;

    // Stops accepting, releases held requests and joins every thread. Safe to call twice.
    void stop();

private:
    void acceptLoop();
    void serve(int fd);

    int listenFd_ = -1;
    int port_ = 0;
    std::thread acceptThread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::map<std::string, HttpReply> routes_;
    std::vector<std::string> log_;
    std::vector<std::thread> workers_;
    std::vector<int> openFds_;  // connections being served, shut down by stop()
    bool stopping_ = false;
};

}  // namespace tc_test
