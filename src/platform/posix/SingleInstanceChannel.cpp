// The single-instance hand-over on POSIX systems (Linux, macOS): a plain
// local (AF_UNIX) stream socket, watched by Qt's event loop through socket
// notifiers. A later start connects, sends its message and waits for the
// answer with poll(), without an event loop of its own.
#include "platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/SingleInstanceProtocol.h"

namespace velmora::platform {

namespace {

using namespace handover;

#if defined(MSG_NOSIGNAL)
constexpr int kSendFlags = MSG_NOSIGNAL;  // a peer that went away is an error, not a signal
#else
constexpr int kSendFlags = 0;  // SO_NOSIGPIPE is set on each socket instead
#endif

// A socket address for path; false when the path does not fit in one.
bool AddressOf(const QString& path, sockaddr_un& address, socklen_t& length) {
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || name.contains('\0') ||
        static_cast<std::size_t>(name.size()) >= sizeof(address.sun_path))
        return false;
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + static_cast<std::size_t>(name.size()) + 1);
    return true;
}

sockaddr* AsAddress(sockaddr_un& address) {
    return reinterpret_cast<sockaddr*>(&address);
}

// Close-on-exec (no script or keeper the program starts inherits it),
// non-blocking, and no SIGPIPE where the system has no send flag for it.
bool PrepareSocket(int fd) {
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
    if (!PrepareSocket(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Waits until fd is ready for events or the deadline passes.
bool WaitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd watched{fd, events, 0};
        const qint64 left = deadline.remainingTime();
        const int ready = ::poll(&watched, 1, left < 0 ? -1 : static_cast<int>(qMin<qint64>(left, 60000)));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
        if (ready == 0 && deadline.hasExpired()) return false;
    }
}

enum class Reach { Connected, Nobody, NoAnswer };

// Connects to the socket at path. Nobody: no socket there, or one that
// nobody listens on (both known at once). NoAnswer: a program listens but
// did not let us in within timeoutMs (its queue stayed full), or the socket
// cannot be used.
Reach ConnectWithin(const QString& path, int timeoutMs, int& connected) {
    connected = -1;
    sockaddr_un address{};
    socklen_t length = 0;
    if (!AddressOf(path, address, length)) return Reach::Nobody;
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const int fd = NewSocket();
        if (fd < 0) return Reach::NoAnswer;
        if (::connect(fd, AsAddress(address), length) == 0) {
            connected = fd;
            return Reach::Connected;
        }
        const int error = errno;
        if (error == EINPROGRESS || error == EINTR) {
            int pending = 0;
            socklen_t size = sizeof pending;
            if (WaitFor(fd, POLLOUT, deadline) &&
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &size) == 0 && pending == 0) {
                connected = fd;
                return Reach::Connected;
            }
            ::close(fd);
            return pending == ECONNREFUSED || pending == ENOENT ? Reach::Nobody : Reach::NoAnswer;
        }
        ::close(fd);
        if (error == ECONNREFUSED || error == ENOENT) return Reach::Nobody;
        // A full queue of a listening program: try again until the deadline.
        // Anything else (a socket we may not use, say) is no answer either,
        // and never taken for a socket left behind.
        if (error != EAGAIN || deadline.hasExpired()) return Reach::NoAnswer;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool SendAll(int fd, const QByteArray& bytes, const QDeadlineTimer& deadline) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, static_cast<std::size_t>(bytes.size() - sent), kSendFlags);
        if (n > 0) {
            sent += n;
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

// Up to wanted bytes, until the peer closes or the deadline passes.
QByteArray ReceiveUpTo(int fd, qsizetype wanted, const QDeadlineTimer& deadline) {
    QByteArray received;
    char chunk[64];
    while (received.size() < wanted) {
        const ssize_t n = ::recv(fd, chunk, static_cast<std::size_t>(qMin<qsizetype>(wanted - received.size(), sizeof chunk)), 0);
        if (n > 0) {
            received.append(chunk, n);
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

// The user the peer of a connected socket runs as.
bool PeerIsThisUser(int fd) {
#if defined(SO_PEERCRED)
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return credentials.uid == ::getuid();
#else
    uid_t user = 0;
    gid_t group = 0;
    if (::getpeereid(fd, &user, &group) != 0) return false;
    return user == ::getuid();
#endif
}

// One later start (or a stranger) connected to the running program: it has
// kClientDeadlineMs to send a whole, valid message.
class Client : public QObject {
public:
    Client(int fd, QObject* parent) : QObject(parent), fd_(fd) {
        notifier_ = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
        deadline_ = new QTimer(this);
        deadline_->setSingleShot(true);
    }
    ~Client() override { Close(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    int Descriptor() const { return fd_; }
    QSocketNotifier* Notifier() const { return notifier_; }
    QTimer* Deadline() const { return deadline_; }
    QByteArray& Buffer() { return buffer_; }

    // False when it was closed already.
    bool Close() {
        if (fd_ < 0) return false;
        notifier_->setEnabled(false);
        deadline_->stop();
        ::close(fd_);
        fd_ = -1;
        buffer_.clear();
        return true;
    }

private:
    int fd_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* deadline_ = nullptr;
    QByteArray buffer_;
};

}  // namespace

class SingleInstance::Channel : public QObject {
public:
    Channel(SingleInstance& owner, int fd, QByteArray name, dev_t device, ino_t inode)
        : owner_(owner), fd_(fd), name_(std::move(name)), device_(device), inode_(inode) {
        auto* notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
        QObject::connect(notifier, &QSocketNotifier::activated, this, [this] { Accept(); });
    }

    ~Channel() override {
        // The socket file goes with the program, unless another program's
        // socket has taken its place meanwhile.
        struct stat info {};
        if (::lstat(name_.constData(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_)
            ::unlink(name_.constData());
        ::close(fd_);
        // The clients, children of this object, close themselves.
    }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Binds and listens on path, user-only; none when a program listens
    // there already or the socket cannot be made.
    static std::unique_ptr<Channel> Open(SingleInstance& owner, const QString& path);

private:
    void Accept() {
        for (;;) {
            const int fd = ::accept(fd_, nullptr, nullptr);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                return;  // nobody more waiting (or out of descriptors for now)
            }
            if (clients_ >= kMaxClients || !PrepareSocket(fd) || !PeerIsThisUser(fd)) {
                ::close(fd);
                continue;
            }
            ++clients_;
            auto* client = new Client(fd, this);
            QObject::connect(client->Deadline(), &QTimer::timeout, this, [this, client] { Drop(client); });
            QObject::connect(client->Notifier(), &QSocketNotifier::activated, this, [this, client] { Read(client); });
            client->Deadline()->start(kClientDeadlineMs);
        }
    }

    void Drop(Client* client) {
        if (!client->Close()) return;
        --clients_;
        client->deleteLater();
    }

    void Read(Client* client) {
        QByteArray& buffer = client->Buffer();
        bool ended = false;
        for (;;) {
            char chunk[16 * 1024];
            const ssize_t n = ::recv(client->Descriptor(), chunk, sizeof chunk, 0);
            if (n > 0) {
                buffer.append(chunk, n);
                if (buffer.size() > kMaxMessageBytes) {
                    Drop(client);
                    return;
                }
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            ended = true;  // closed by the peer, or an error
            break;
        }
        if (!Complete(buffer)) {
            if (ended) Drop(client);
            return;
        }
        const std::optional<QStringList> paths = DecodeMessage(buffer);
        if (paths) {
            const QDeadlineTimer now(0);
            SendAll(client->Descriptor(), kAnswer, now);  // a few bytes into an empty socket
        }
        Drop(client);
        if (!paths) return;
        // The receiver may open windows: let the socket finish first.
        SingleInstance* owner = &owner_;
        const QStringList files = *paths;
        QTimer::singleShot(0, owner, [owner, files] { emit owner->filesArrived(files); });
    }

    SingleInstance& owner_;
    int fd_;
    QByteArray name_;
    dev_t device_;
    ino_t inode_;
    int clients_ = 0;
};

std::unique_ptr<SingleInstance::Channel> SingleInstance::Channel::Open(SingleInstance& owner, const QString& path) {
    sockaddr_un address{};
    socklen_t length = 0;
    if (!AddressOf(path, address, length)) return nullptr;
    const int fd = NewSocket();
    if (fd < 0) return nullptr;
    // Where the system takes the socket's own mode for the file that bind
    // makes (Linux), the file is the user's only from the start; elsewhere
    // the mode is set right after, within the user-only folder.
    ::fchmod(fd, S_IRUSR | S_IWUSR);

    bool bound = ::bind(fd, AsAddress(address), length) == 0;
    if (!bound && errno == EADDRINUSE) {
        // Someone answers there: another program runs, and keeps its socket.
        // A socket file that nobody listens on was left behind by a program
        // that ended, and is replaced.
        int probe = -1;
        const Reach reach = ConnectWithin(path, kConnectTimeoutMs, probe);
        if (probe >= 0) ::close(probe);
        if (reach == Reach::Nobody) {
            ::unlink(address.sun_path);
            bound = ::bind(fd, AsAddress(address), length) == 0;
        }
    }
    struct stat info {};
    const bool ours = bound && ::chmod(address.sun_path, S_IRUSR | S_IWUSR) == 0 &&
                      ::lstat(address.sun_path, &info) == 0 && S_ISSOCK(info.st_mode) &&
                      info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
    if (!ours || ::listen(fd, 2 * kMaxClients) != 0) {
        if (ours) ::unlink(address.sun_path);
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<Channel>(owner, fd, QByteArray(address.sun_path), info.st_dev, info.st_ino);
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::HandOverToRunning(const QStringList& absolutePaths, const QString& socketPath) {
    if (absolutePaths.isEmpty() || socketPath.isEmpty()) return false;
    const QByteArray message = EncodeMessage(absolutePaths);
    if (!DecodeMessage(message)) return false;  // nothing the other side would take

    int fd = -1;
    if (ConnectWithin(socketPath, kConnectTimeoutMs, fd) != Reach::Connected) return false;
    bool handed = SendAll(fd, message, QDeadlineTimer(kAnswerTimeoutMs));
    if (handed) handed = ReceiveUpTo(fd, kAnswer.size(), QDeadlineTimer(kAnswerTimeoutMs)) == kAnswer;
    ::close(fd);
    return handed;
}

bool SingleInstance::AnotherListens(const QString& socketPath) {
    if (socketPath.isEmpty()) return false;
    int fd = -1;
    const Reach reach = ConnectWithin(socketPath, 2 * kConnectTimeoutMs, fd);
    if (fd >= 0) ::close(fd);
    return reach == Reach::Connected;
}

bool SingleInstance::IsListening() const {
    return channel_ != nullptr;
}

bool SingleInstance::Listen() {
    if (IsListening()) return true;
    if (socketPath_.isEmpty()) return false;
    channel_ = Channel::Open(*this, socketPath_);
    return channel_ != nullptr;
}

}  // namespace velmora::platform
