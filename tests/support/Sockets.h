#pragma once
// The socket calls the loopback test servers make, on POSIX and on Windows (Winsock, started
// once here). Sockets are ints on both (a Winsock SOCKET fits one in practice).
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#ifndef SOCK_CLOEXEC
#define SOCK_CLOEXEC 0  // Windows handles are not inherited unless asked
#endif
#define MSG_NOSIGNAL 0  // Windows raises no SIGPIPE
#define MSG_DONTWAIT 0  // only used after poll said readable
#define SHUT_RDWR SD_BOTH
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#endif

#include <cerrno>

namespace tcsock {

#ifdef _WIN32
inline const int kStarted = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
}();
inline int closeSocket(int fd) { return ::closesocket(static_cast<SOCKET>(fd)); }
inline int acceptConnection(int fd) {
    const SOCKET s = ::accept(static_cast<SOCKET>(fd), nullptr, nullptr);
    return s == INVALID_SOCKET ? -1 : static_cast<int>(s);
}
inline void setIntOption(int fd, int level, int name, int value) {
    ::setsockopt(static_cast<SOCKET>(fd), level, name, reinterpret_cast<const char*>(&value), sizeof value);
}
inline void setNonBlocking(int fd) {
    u_long on = 1;
    ::ioctlsocket(static_cast<SOCKET>(fd), FIONBIO, &on);
}
inline bool wouldBlock() { return WSAGetLastError() == WSAEWOULDBLOCK; }
inline void setReceiveTimeout(int fd, int seconds) {
    const DWORD ms = static_cast<DWORD>(seconds) * 1000;
    ::setsockopt(static_cast<SOCKET>(fd), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
}
// > 0 when fd has something to read (or was closed) within ms.
inline int waitReadable(int fd, int ms) {
    WSAPOLLFD p{static_cast<SOCKET>(fd), POLLIN, 0};
    return ::WSAPoll(&p, 1, ms);
}
inline int waitWritable(int fd, int ms) {
    WSAPOLLFD p{static_cast<SOCKET>(fd), POLLOUT, 0};
    return ::WSAPoll(&p, 1, ms);
}
#else
inline int closeSocket(int fd) { return ::close(fd); }
inline int acceptConnection(int fd) { return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC); }
inline void setIntOption(int fd, int level, int name, int value) {
    ::setsockopt(fd, level, name, &value, sizeof value);
}
inline void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }
inline bool wouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }
inline void setReceiveTimeout(int fd, int seconds) {
    timeval timeout{seconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
}
inline int waitReadable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms);
}
inline int waitWritable(int fd, int ms) {
    pollfd p{fd, POLLOUT, 0};
    return ::poll(&p, 1, ms);
}
#endif

}  // namespace tcsock
