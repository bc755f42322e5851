/*
 * Serves one fixed reply over TLS on the loopback address, using a certificate made at start-up. A
 * single thread accepts and handles clients one after another. connections_ counts accepted
 * sockets and requests_ those that finished the handshake and sent data, so a client that refuses
 * the certificate raises only the first. stop() joins the thread before releasing the socket and
 * context it uses.
 */
#include "LoopbackTlsServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace testnet {

namespace {

// A one-day self-signed P-256 certificate for 127.0.0.1 / localhost. Returns null on failure.
SSL_CTX* makeContext() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    SSL_CTX* ctx = nullptr;
    if (key && cert) {
        // Versions are stored from zero, so 2 means X.509 v3, which extensions require.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Starting an hour back tolerates a small clock difference.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer equals subject, which makes the certificate self-signed.
        X509_set_issuer_name(cert, name);
        X509V3_CTX v3;
        X509V3_set_ctx_nodb(&v3);
        X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
        X509_EXTENSION* san =
            X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        if (san) {
            // X509_add_ext() stores a copy, so san is still ours to free.
            X509_add_ext(cert, san, -1);
            X509_EXTENSION_free(san);
        }
        // Signing comes last because the signature covers all the fields set above.
        if (X509_sign(cert, key, EVP_sha256()) > 0) {
            ctx = SSL_CTX_new(TLS_server_method());
            if (ctx && (SSL_CTX_use_certificate(ctx, cert) != 1 || SSL_CTX_use_PrivateKey(ctx, key) != 1)) {
                SSL_CTX_free(ctx);
                ctx = nullptr;
            }
        }
    }
    // The context holds its own references to both, so these can be dropped on success as well as
    // failure.
    X509_free(cert);
    EVP_PKEY_free(key);
    return ctx;
}

}  // namespace

bool LoopbackTlsServer::start() {
    // OpenSSL writes with plain write(): a client that hangs up mid-handshake must not kill us.
    ::signal(SIGPIPE, SIG_IGN);
    ctx_ = makeContext();
    if (!ctx_) return false;
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // A failure here leaves the socket and ctx_ set; stop() releases both.
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 16) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        return false;
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread(&LoopbackTlsServer::loop, this);
    return true;
}

void LoopbackTlsServer::stop() {
    stopping_.store(true);
    if (thread_.joinable()) thread_.join();
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    // Accepts null, so stop() also works after a failed start() or a second time.
    SSL_CTX_free(ctx_);
    ctx_ = nullptr;
}

std::string LoopbackTlsServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackTlsServer::loop() {
    while (!stopping_.load()) {
        pollfd p{listenFd_, POLLIN, 0};
        // Wakes every 20 ms to check stopping_.
        if (::poll(&p, 1, 20) <= 0) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++connections_;
        timeval timeout{2, 0};  // a silent client cannot hold the thread
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        SSL* ssl = SSL_new(ctx_);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            char buf[2048];
            // One read is enough: the request is not parsed, and whatever arrives gets the same
            // reply.
            if (SSL_read(ssl, buf, sizeof buf) > 0) {
                ++requests_;
                static const char response[] =
                    "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nhello\n";
                // The - 1 leaves out the string's closing zero byte; the body "hello\n" is the 6
                // bytes announced.
                SSL_write(ssl, response, sizeof response - 1);
                SSL_shutdown(ssl);
            }
        }
        // SSL_free() does not close a descriptor given through SSL_set_fd(), so it is closed
        // separately, also after a failed handshake.
        SSL_free(ssl);
        ::close(fd);
    }
}

}  // namespace testnet
