// Plain local (AF_UNIX) stream sockets, as both ends of the single-instance
// hand-over use them on POSIX systems: standard C++ and the system's calls.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include <sys/socket.h>
#include <sys/un.h>

namespace velmora::platform::local_socket {

using Clock = std::chrono::steady_clock;

// A socket address for path; false when the path does not fit in one.
bool AddressOf(const std::string& path, sockaddr_un& address, socklen_t& length);
sockaddr* AsAddress(sockaddr_un& address);

// Close-on-exec (no program started later inherits it), non-blocking, and
// no SIGPIPE where the system has no send flag for it.
bool Prepare(int fd);
// A new prepared stream socket, or -1.
int NewSocket();

// Waits until fd is ready for events (poll's) or the deadline passes.
bool WaitFor(int fd, short events, Clock::time_point deadline);
// Sends every byte before the deadline.
bool SendAll(int fd, std::string_view bytes, Clock::time_point deadline);
// The user the peer of a connected socket runs as is this process's user.
bool PeerIsThisUser(int fd);

}  // namespace velmora::platform::local_socket
