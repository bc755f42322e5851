/*
 * Runs a small HTTP server on the loopback address with one accepting thread and one thread per
 * connection. The accept loop hands each socket to serve(), which reads the request head, counts
 * it under its path and runs the matching route, or answers 404. stop() and waitIdle() take the
 * connection list, join its threads and only then close the sockets. mutex_ guards that list, the
 * hit counts and the stored heads, while routes_ is read without it and so must not change after
 * start().
 */
#include "LoopbackHttpServer.h"

#include "support/Sockets.h"


#include <cerrno>
#include <chrono>

namespace testnet {

bool LoopbackHttpServer::start() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return false;
    tcsock::setIntOption(listenFd_, SOL_SOCKET, SO_REUSEADDR, 1);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname() below reads the choice back for
    // url().
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 64) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        tcsock::closeSocket(listenFd_);
        listenFd_ = -1;
        return false;
    }
    port_ = ntohs(addr.sin_port);
    // Cleared before the thread starts; after an earlier stop() the accept loop would otherwise
    // end at once.
    stopping_.store(false);
    acceptThread_ = std::thread(&LoopbackHttpServer::acceptLoop, this);
    return true;
}

void LoopbackHttpServer::stop() {
    stopping_.store(true);
    // The accept thread is joined first, so no connection can be added after the list is taken
    // below.
    if (acceptThread_.joinable()) acceptThread_.join();
    if (listenFd_ >= 0) {
        tcsock::closeSocket(listenFd_);
        listenFd_ = -1;
    }
    std::vector<std::unique_ptr<Connection>> all;
    {
        // The lock covers only the swap: serve() takes mutex_ too, so joining with it held could
        // deadlock.
        std::lock_guard<std::mutex> lock(mutex_);
        all.swap(connections_);
    }
    // Shutting down every socket first wakes threads blocked in send or recv. Closing waits for
    // the join, so a descriptor number cannot be reused while its thread still holds it.
    for (auto& c : all) ::shutdown(c->fd, SHUT_RDWR);
    for (auto& c : all) {
        c->thread.join();
        tcsock::closeSocket(c->fd);
    }
}

void LoopbackHttpServer::waitIdle() {
    std::vector<std::unique_ptr<Connection>> all;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Connections accepted after this swap are not waited for; the server goes on listening.
        all.swap(connections_);
    }
    for (auto& c : all) {
        c->thread.join();
        tcsock::closeSocket(c->fd);
    }
}

std::string LoopbackHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int LoopbackHttpServer::hits(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
}

void LoopbackHttpServer::acceptLoop() {
    while (!stopping_.load()) {
        // The 20 ms limit lets the loop notice stopping_ without a client arriving.
        if (tcsock::waitReadable(listenFd_, 20) <= 0) continue;
        int fd = tcsock::acceptConnection(listenFd_);
        if (fd < 0) continue;
        // Listed before it runs, so waitIdle() after a finished response always joins it.
        std::lock_guard<std::mutex> lock(mutex_);
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->thread = std::thread(&LoopbackHttpServer::serve, this, fd);
        connections_.push_back(std::move(c));
    }
}

void LoopbackHttpServer::serve(int fd) {
    // Reads the request head (the downloader only sends GET without a body).
    std::string head;
    char buf[2048];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Ends at the blank line after the headers, or once 16384 bytes have come in, so a client
    // cannot grow the head without bound.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384) {
        if (stopping_.load() || std::chrono::steady_clock::now() > deadline) break;
        if (tcsock::waitReadable(fd, 20) <= 0) continue;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        head.append(buf, static_cast<size_t>(n));
    }
    std::string path;
    if (head.compare(0, 4, "GET ") == 0) {
        // For "GET /a.xml HTTP/1.1" the search from 4 finds the space at 10, so the path is the 6
        // characters "/a.xml".
        std::string::size_type end = head.find(' ', 4);
        if (end != std::string::npos) path = head.substr(4, end - 4);
    }
    if (!path.empty()) {
        {
            // Counted before the route runs, so a handler calling hits() sees its own request
            // included. The lock is released first because mutex_ is not recursive.
            std::lock_guard<std::mutex> lock(mutex_);
            ++hits_[path];
            heads_[path] = head;
        }
        auto it = routes_.find(path);
        if (it != routes_.end()) {
            it->second(*this, fd);
        } else {
            respond(fd, 404, "Not Found", "no such file\n");
        }
    }
    // The client sees the end of the response; the descriptor is closed by whoever joins us.
    ::shutdown(fd, SHUT_RDWR);
}

std::string LoopbackHttpServer::lastHead(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = heads_.find(path);
    return it == heads_.end() ? std::string() : it->second;
}

bool LoopbackHttpServer::sendAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        // send() may take only part of the data, so done marks where the next call resumes.
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE.
        ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string LoopbackHttpServer::header(int status, const std::string& reason,
                                       long long contentLength, const std::string& extra) {
    std::string h = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    // A negative length leaves the header out, and the body then ends where the connection closes.
    if (contentLength >= 0) h += "Content-Length: " + std::to_string(contentLength) + "\r\n";
    // Each line in extra must bring its own "\r\n", as it is inserted unchanged.
    h += extra;
    h += "Connection: close\r\n\r\n";
    return h;
}

bool LoopbackHttpServer::pause(int fd, int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopping_.load()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        until - std::chrono::steady_clock::now()).count();
        if (left <= 0) return true;
        // Waits in slices of at most 20 ms, so stopping_ is checked between them: 50 ms becomes
        // about 20, 20 and 10.
        int r = tcsock::waitReadable(fd, static_cast<int>(left < 20 ? left : 20));
        if (r > 0) {
            char c;
            // Readable with nothing to read means the peer closed (or reset) the connection.
            if (::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) return false;
        }
    }
    return false;
}

void LoopbackHttpServer::respond(int fd, int status, const std::string& reason,
                                 const std::string& body, const std::string& extraHeaders) {
    sendAll(fd, header(status, reason, static_cast<long long>(body.size()), extraHeaders) + body);
}

}  // namespace testnet
