/*
 * Serves canned HTTP replies to loopback clients. The accept thread hands each connection to a
 * worker, which reads a request head, logs its path, waits while the route is held and sends a
 * copy of the route's reply. One mutex guards the routes, log, workers, open sockets and stop
 * flag; one condition variable wakes both held workers and waiting tests. Shutdown depends on its
 * order: flag and connections first, then the accept thread, the workers and the listening socket.
 */
#include "support/LoopbackHttpServer.h"

#include "support/Sockets.h"


#include <algorithm>
#include <chrono>
#include <cstring>

namespace tc_test {

namespace {

// A status outside the list still gets a phrase: 503 goes out as "503 Status".
const char* reasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 307: return "Temporary Redirect";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

// Sends all of data on a non-blocking socket; false once the peer has gone (no SIGPIPE) or the
// server stops. A blocking send could hold stop(), which joins this worker, for good: under wine a
// send blocked on a client that aborted its transfer is woken neither by the client's close nor by
// shutdown() from another thread (seen: the 1 MB oversize reply after the downloader refused it).
template <typename Stopping>
bool sendAll(int fd, const char* data, std::size_t size, Stopping stopping) {
    while (size > 0) {
        if (stopping()) {
            return false;
        }
        // The short wait bounds how long a client that isn't reading can delay the next stopping()
        // check.
        if (tcsock::waitWritable(fd, 20) <= 0) {
            continue;
        }
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && tcsock::wouldBlock()) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        // send() may take part of the data: if 600 of 1000 bytes go out, the next round starts 600
        // further on with 400 left.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

HttpReply HttpReply::ok(std::string body) {
    HttpReply r;
    r.body = std::move(body);
    return r;
}

HttpReply HttpReply::error(int status) {
    HttpReply r;
    r.status = status;
    r.body = std::string("error ") + std::to_string(status) + "\n";
    return r;
}

HttpReply HttpReply::redirect(const std::string& location, int status) {
    HttpReply r;
    r.status = status;
    r.headers.emplace_back("Location", location);
    return r;
}

HttpReply HttpReply::large(std::size_t bytes) {
    HttpReply r;
    r.body.assign(bytes, 'x');
    return r;
}

HttpReply HttpReply::cut(std::string body) {
    HttpReply r;
    r.body = std::move(body);
    r.fault = Fault::CutBody;
    return r;
}

LoopbackHttpServer::LoopbackHttpServer() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    tcsock::setIntOption(fd, SOL_SOCKET, SO_REUSEADDR, 1);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    // Port 0 lets the system pick a free port, and getsockname() reads it back into addr.
    // listenFd_ is set after all three calls succeed, so a failure leaves ok() false.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        tcsock::closeSocket(fd);
        return;
    }
    listenFd_ = fd;
    port_ = ntohs(addr.sin_port);
    // Started last because acceptLoop() reads listenFd_ without the mutex.
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() { stop(); }

std::string LoopbackHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackHttpServer::setRoute(const std::string& path, HttpReply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces the whole reply, held flag included, so a new reply that isn't held also lets
    // waiting requests go, with the new content.
    routes_[path] = std::move(reply);
    changed_.notify_all();
}

void LoopbackHttpServer::removeRoute(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Requests held on this route wake, find no route and get the 404.
    routes_.erase(path);
    changed_.notify_all();
}

void LoopbackHttpServer::release(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = routes_.find(path);
    if (it != routes_.end()) {
        it->second.held = false;
    }
    changed_.notify_all();
}

int LoopbackHttpServer::requestCount(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count(log_.begin(), log_.end(), path));
}

std::vector<std::string> LoopbackHttpServer::requestLog() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

bool LoopbackHttpServer::waitForRequests(const std::string& path, int n, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // The wait gives up the mutex, so workers can log meanwhile. The result is false if the count
    // is still below n at the timeout.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return std::count(log_.begin(), log_.end(), path) >= n;
    });
}

void LoopbackHttpServer::stop() {
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
            return;
        }
        stopping_ = true;
        // Done under the mutex because serve() unlists and closes its socket under it too, so no
        // descriptor here has been closed and reused.
        for (int fd : openFds_) {
            ::shutdown(fd, SHUT_RDWR);  // wakes a worker blocked in recv or send
        }
        changed_.notify_all();
    }
    if (acceptThread_.joinable()) {
        acceptThread_.join();
    }
    {
        // The accept thread has ended, so no worker is added any more.
        std::lock_guard<std::mutex> lock(mutex_);
        // Taken out so the joins run without the mutex, which workers need in order to finish.
        workers.swap(workers_);
    }
    for (std::thread& t : workers) {
        t.join();
    }
    if (listenFd_ >= 0) {
        tcsock::closeSocket(listenFd_);
    }
}

void LoopbackHttpServer::acceptLoop() {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) {
                return;
            }
        }
        // stop() doesn't wake this wait; the timeout brings the loop back to the flag.
        if (tcsock::waitReadable(listenFd_, 20) <= 0) {
            continue;
        }
        const int fd = tcsock::acceptConnection(listenFd_);
        if (fd < 0) {
            continue;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        // stop() may have run since the check above; a connection added now would miss its
        // shutdown sweep.
        if (stopping_) {
            tcsock::closeSocket(fd);
            return;
        }
        openFds_.push_back(fd);
        workers_.emplace_back([this, fd] { serve(fd); });
    }
}

void LoopbackHttpServer::serve(int fd) {
    // A client that never finishes its request must not keep the worker forever.
    tcsock::setReceiveTimeout(fd, 5);

    std::string request;
    char buffer[4096];
    // The head may arrive in pieces, so the search covers everything read so far. A close, error
    // or timeout ends the loop, and what has arrived is still parsed.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 64 * 1024) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        request.append(buffer, static_cast<std::size_t>(n));
    }

    // "GET /path?query HTTP/1.1"
    std::string path;
    // For "GET /a.xml?v=2 HTTP/1.1" the spaces are at 3 and 14, giving "/a.xml?v=2", then
    // "/a.xml". Without a '?', find() returns npos and substr() keeps the whole path.
    const std::size_t sp1 = request.find(' ');
    const std::size_t sp2 = sp1 == std::string::npos ? std::string::npos : request.find(' ', sp1 + 1);
    if (sp2 != std::string::npos) {
        path = request.substr(sp1 + 1, sp2 - sp1 - 1);
        path = path.substr(0, path.find('?'));
    }

    HttpReply reply = HttpReply::error(404);
    bool answer = !path.empty();
    if (answer) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Logged before the hold, so a test can use waitForRequests() to learn that a held request
        // has arrived.
        log_.push_back(path);
        changed_.notify_all();
        auto held = [&] {
            auto it = routes_.find(path);
            return it != routes_.end() && it->second.held;
        };
        // held() looks the route up again on each wake, since it may have been replaced or removed
        // during the wait.
        changed_.wait(lock, [&] { return stopping_ || !held(); });
        answer = !stopping_;
        auto it = routes_.find(path);
        if (it != routes_.end()) {
            // A copy, so sending needs no lock and later route changes don't affect this reply.
            reply = it->second;
        }
    }

    if (answer && reply.fault != HttpReply::Fault::CloseAtOnce) {
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) +
                           "\r\nContent-Length: " + std::to_string(reply.body.size()) +
                           "\r\nConnection: close\r\n";
        for (const auto& h : reply.headers) {
            head += h.first + ": " + h.second + "\r\n";
        }
        head += "\r\n";
        // A 10-byte body cut this way is announced as 10 bytes but sends 5; an empty one loses
        // nothing.
        const std::size_t bodyBytes =
            reply.fault == HttpReply::Fault::CutBody ? reply.body.size() / 2 : reply.body.size();
        // Set after the request is read, because the recv() loop relies on blocking with a
        // timeout.
        tcsock::setNonBlocking(fd);
        // Takes the mutex itself, so sendAll() must run without it held.
        auto stopping = [this] {
            std::lock_guard<std::mutex> lock(mutex_);
            return stopping_;
        };
        if (sendAll(fd, head.data(), head.size(), stopping)) {
            sendAll(fd, reply.body.data(), bodyBytes, stopping);
        }
    }

    std::lock_guard<std::mutex> lock(mutex_);
    // Unlisted before closing, so stop() can't shut down a descriptor number that has been reused.
    openFds_.erase(std::remove(openFds_.begin(), openFds_.end(), fd), openFds_.end());
    ::shutdown(fd, SHUT_RDWR);
    tcsock::closeSocket(fd);
}

}  // namespace tc_test
