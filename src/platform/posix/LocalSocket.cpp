/*
 * Opens and drives non-blocking stream sockets for both ends of the hand-over. A path becomes an
 * address first, then a prepared socket is connected or bound to it. Sending tries at once and
 * falls back on poll only when the kernel's buffer is full, so one deadline bounds the whole
 * transfer. No state is kept between calls; a descriptor returned belongs to the caller.
 */
#include "platform/posix/LocalSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

namespace velmora::platform::local_socket {

namespace {

#if defined(MSG_NOSIGNAL)
constexpr int kSendFlags = MSG_NOSIGNAL;  // a peer that went away is an error, not a signal
#else
constexpr int kSendFlags = 0;  // SO_NOSIGPIPE is set on each socket instead
#endif

}  // namespace

bool AddressOf(const std::string& path, sockaddr_un& address, socklen_t& length) {
    // A NUL inside would cut the path short, and one byte must stay free for the closing NUL.
    if (path.empty() || path.find('\0') != std::string::npos || path.size() >= sizeof(address.sun_path)) return false;
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    // The closing NUL, left by the zeroed address, is counted: "/tmp/a" gives the offset plus 7.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

sockaddr* AsAddress(sockaddr_un& address) { return reinterpret_cast<sockaddr*>(&address); }

// Accepted sockets need this too, since Linux does not pass these flags on through accept.
bool Prepare(int fd) {
    const int descriptorFlags = ::fcntl(fd, F_GETFD);
    const int statusFlags = ::fcntl(fd, F_GETFL);
    if (descriptorFlags < 0 || statusFlags < 0) return false;
    if (::fcntl(fd, F_SETFD, descriptorFlags | FD_CLOEXEC) != 0) return false;
    if (::fcntl(fd, F_SETFL, statusFlags | O_NONBLOCK) != 0) return false;
#if defined(SO_NOSIGPIPE)
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on) != 0) return false;
#endif
    return true;
}

int NewSocket() {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    if (!Prepare(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        // Rounded up: 0.4 ms left as 0 would make poll return at once and the loop spin until the
        // deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd watched{fd, events, 0};
        // A negative timeout would wait forever, so a passed deadline becomes 0; longer waits go
        // round again each minute.
        const int ready = ::poll(&watched, 1, static_cast<int>(std::clamp<long long>(left, 0, 60000)));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
        if (ready == 0 && Clock::now() >= deadline) return false;
    }
}

bool SendAll(int fd, std::string_view bytes, Clock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, kSendFlags);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(fd, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

bool PeerIsThisUser(int fd) {
#if defined(SO_PEERCRED)
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    // Credentials that cannot be read count as another user's.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return credentials.uid == ::getuid();
#else
    uid_t user = 0;
    gid_t group = 0;
    if (::getpeereid(fd, &user, &group) != 0) return false;
    return user == ::getuid();
#endif
}

}  // namespace velmora::platform::local_socket
