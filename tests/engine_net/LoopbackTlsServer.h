#pragma once
// A TLS server on 127.0.0.1 with a freshly made self-signed certificate (for 127.0.0.1 and
// localhost) that no client trusts. Answers "GET" with a small file once a handshake completes,
// so a downloader that skipped peer verification would be caught by the request count.
#include <atomic>
#include <string>
#include <thread>

struct ssl_ctx_st;

namespace testnet {

class LoopbackTlsServer {
public:
    LoopbackTlsServer() = default;
    ~LoopbackTlsServer() { stop(); }
    LoopbackTlsServer(const LoopbackTlsServer&) = delete;
    LoopbackTlsServer& operator=(const LoopbackTlsServer&) = delete;

    bool start();
    void stop();  // joins the serving thread
    std::string url(const std::string& path) const;
    int connections() const { return connections_.load(); }  // TCP connections accepted
    int requests() const { return requests_.load(); }        // requests read after a handshake

private:
    void loop();
    ssl_ctx_st* ctx_ = nullptr;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

}  // namespace testnet
