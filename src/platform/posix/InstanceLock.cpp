#include "platform/posix/InstanceLock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::platform::instance_lock {

namespace {

// The lock file opened, when it is a regular file of this user: never a
// link followed, and a FIFO put in its place does not hold the open up.
int Open(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// flock without waiting: 0, or the reason it failed.
int Lock(int fd, int operation) {
    while (::flock(fd, operation | LOCK_NB) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

}  // namespace

std::string PathFor(const std::string& socketPath) { return socketPath + ".lock"; }

int Take(const std::string& socketPath, bool& heldByAnother) {
    heldByAnother = false;
    const int fd = Open(PathFor(socketPath), O_RDWR | O_CREAT);
    if (fd < 0) return -1;
    const int error = Lock(fd, LOCK_EX);
    if (error == 0) return fd;
    heldByAnother = error == EWOULDBLOCK;
    ::close(fd);
    return -1;
}

bool HeldByAnother(const std::string& socketPath) {
    const int fd = Open(PathFor(socketPath), O_RDONLY);
    if (fd < 0) return false;
    // A shared lock is refused only while the program's own is held; one
    // that is granted goes with the descriptor.
    const bool held = Lock(fd, LOCK_SH) == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace velmora::platform::instance_lock
