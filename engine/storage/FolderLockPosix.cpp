// The folder lock on POSIX systems (Linux, Android, the browser's file system): flock(2) on a
// descriptor of our own. flock locks belong to the open file description, so closing some other
// descriptor of the file (as fcntl locks would) never drops it, and a forked child shares it
// rather than taking it over. (In the browser flock succeeds without locking anything: a page's
// second tab is kept out by the page itself.)
#include "engine/storage/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace eng::storage {

FolderLock::Result FolderLock::acquire(const std::string& path, std::string& why) {
    release();
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        why = "cannot open " + path + ": " + std::strerror(errno);
        return Result::Unavailable;
    }
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            why = path + " is locked by another process";
            return Result::InUse;
        }
        why = "cannot lock " + path + ": " + std::strerror(err);
        return Result::Unavailable;
    }
    handle_ = fd;
    return Result::Held;
}

void FolderLock::release() {
    if (handle_ == kNone) return;
    ::close(static_cast<int>(handle_));  // drops the lock with the last descriptor of it
    handle_ = kNone;
}

}  // namespace eng::storage
