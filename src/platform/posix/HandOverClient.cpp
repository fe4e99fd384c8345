// The later start's end of the hand-over on POSIX systems: connect to the
// running program's socket, send the message, wait for the answer; while
// the program is busy (its queue full, or every place taken) or its socket
// is missing while it runs, try again until the patience runs out.
#include "platform/HandOver.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include <poll.h>
#include <unistd.h>

#include "platform/posix/InstanceLock.h"
#include "platform/posix/LocalSocket.h"

namespace velmora::platform::handover {

namespace {

using namespace local_socket;

enum class Attempt { Handed, Connected, Nobody, Again, Stranger };

// Up to wanted bytes, until the peer closes or the deadline passes.
std::string ReceiveUpTo(int fd, std::size_t wanted, Clock::time_point deadline) {
    std::string received;
    char chunk[16];
    while (received.size() < wanted) {
        const ssize_t n = ::recv(fd, chunk, std::min(wanted - received.size(), sizeof chunk), 0);
        if (n > 0) {
            received.append(chunk, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(fd, POLLIN, deadline)) break;
        } else {
            break;  // closed, or an error
        }
    }
    return received;
}

// Connects, or says why not: Nobody for no socket there or one that nobody
// listens on (both known at once), Again for a full queue.
Attempt Connect(sockaddr_un& address, socklen_t length, Clock::time_point deadline, int& connected) {
    connected = -1;
    const int fd = NewSocket();
    if (fd < 0) return Attempt::Again;  // out of descriptors for now
    int error = ::connect(fd, AsAddress(address), length) == 0 ? 0 : errno;
    if (error == EINPROGRESS || error == EINTR) {
        socklen_t size = sizeof error;
        if (!WaitFor(fd, POLLOUT, deadline) || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            error = EAGAIN;
    }
    if (error == 0) {
        connected = fd;
        return Attempt::Connected;
    }
    ::close(fd);
    return error == EAGAIN ? Attempt::Again : Attempt::Nobody;
}

Attempt Once(const std::string& message, sockaddr_un& address, socklen_t length, Clock::time_point deadline) {
    int fd = -1;
    const Attempt reached = Connect(address, length, deadline, fd);
    if (fd < 0) return reached;
    Attempt outcome = Attempt::Again;  // closed without an answer: the program was busy
    if (!PeerIsThisUser(fd)) {
        outcome = Attempt::Stranger;
    } else if (SendAll(fd, message, deadline) && ReceiveUpTo(fd, kAnswer.size(), deadline) == kAnswer) {
        outcome = Attempt::Handed;
    }
    ::close(fd);
    return outcome;
}

}  // namespace

Delivery HandOver(const std::vector<std::string>& absolutePaths, const std::string& socketPath, int patienceMs) {
    sockaddr_un address{};
    socklen_t length = 0;
    if (!AddressOf(socketPath, address, length)) return {};
    const std::optional<std::vector<std::string>> messages = Messages(absolutePaths);
    if (!messages) return {Outcome::NotTaken};  // nothing the other side would take

    Delivery delivery;
    for (const std::string& message : *messages) {
        // Each message has the whole patience: a long list is taken as
        // long as the program keeps taking it.
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(patienceMs);
        auto pause = std::chrono::milliseconds(2);
        for (;;) {
            const Attempt attempt = Once(message, address, length, deadline);
            if (attempt == Attempt::Handed) break;
            // No socket, and nobody holds the lock: no program runs (or the
            // one that took part of the files has ended, and the rest has no
            // taker). While the lock is held the program is there: its
            // socket comes (back) in a moment.
            if (attempt == Attempt::Nobody && !instance_lock::HeldByAnother(socketPath)) {
                delivery.outcome = delivery.taken == 0 ? Outcome::Nobody : Outcome::NotTaken;
                return delivery;
            }
            if (attempt == Attempt::Stranger || Clock::now() >= deadline) {
                delivery.outcome = Outcome::NotTaken;
                return delivery;
            }
            std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - Clock::now()));
            pause = std::min(pause * 2, std::chrono::milliseconds(50));
        }
        // Each path ends with a NUL, and the message with one more.
        delivery.taken += static_cast<std::size_t>(std::count(message.begin(), message.end(), '\0')) - 1;
    }
    delivery.outcome = Outcome::Handed;
    return delivery;
}

}  // namespace velmora::platform::handover
