// The running program's end of the single-instance hand-over on POSIX
// systems (Linux, macOS): a plain local (AF_UNIX) stream socket, watched by
// Qt's event loop through socket notifiers. Which program runs is decided by
// a lock on a file beside the socket, held for as long as the program runs:
// two programs that start at the same moment cannot both take the socket,
// and a socket file whose lock nobody holds was left behind.
#include "platform/SingleInstance.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/HandOver.h"
#include "platform/posix/LocalSocket.h"

namespace velmora::platform {

namespace {

using namespace handover;
using namespace local_socket;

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
    std::string& Buffer() { return buffer_; }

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
    std::string buffer_;
};

// The lock that makes a program the one that runs: a regular file of this
// user beside the socket. -1 when another program holds it (holder set) or
// it cannot be had.
int TakeLock(const std::string& path, bool& heldByAnother) {
    heldByAnother = false;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
        ::close(fd);
        return -1;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        heldByAnother = errno == EWOULDBLOCK;
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

class SingleInstance::Channel : public QObject {
public:
    Channel(SingleInstance& owner, int fd, int lock, std::string name, dev_t device, ino_t inode)
        : owner_(owner), fd_(fd), lock_(lock), name_(std::move(name)), device_(device), inode_(inode) {
        listening_ = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
        QObject::connect(listening_, &QSocketNotifier::activated, this, [this] { Accept(); });
    }

    ~Channel() override {
        // The socket file goes with the program, unless another program's
        // socket has taken its place meanwhile.
        struct stat info {};
        if (::lstat(name_.c_str(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_)
            ::unlink(name_.c_str());
        ::close(fd_);
        ::close(lock_);  // lets the next program run
        // The clients, children of this object, close themselves.
    }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Takes the lock, then binds and listens on path, user-only; none when
    // another program holds the lock (heldByAnother set) or the socket
    // cannot be made.
    static std::unique_ptr<Channel> Open(SingleInstance& owner, const std::string& path, bool& heldByAnother);

private:
    void Accept() {
        // Later clients wait in the socket's queue while every place is
        // taken: their starts wait their turn.
        while (clients_ < kMaxClients) {
            const int fd = ::accept(fd_, nullptr, nullptr);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                return;  // nobody more waiting (or out of descriptors for now)
            }
            if (!Prepare(fd) || !PeerIsThisUser(fd)) {
                ::close(fd);
                continue;
            }
            ++clients_;
            auto* client = new Client(fd, this);
            QObject::connect(client->Deadline(), &QTimer::timeout, this, [this, client] { Drop(client); });
            QObject::connect(client->Notifier(), &QSocketNotifier::activated, this, [this, client] { Read(client); });
            client->Deadline()->start(kClientDeadlineMs);
        }
        listening_->setEnabled(false);
    }

    void Drop(Client* client) {
        if (!client->Close()) return;
        --clients_;
        client->deleteLater();
        listening_->setEnabled(true);
    }

    void Read(Client* client) {
        std::string& buffer = client->Buffer();
        bool ended = false;
        for (;;) {
            char chunk[16 * 1024];
            const ssize_t n = ::recv(client->Descriptor(), chunk, sizeof chunk, 0);
            if (n > 0) {
                buffer.append(chunk, static_cast<std::size_t>(n));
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
        // Taken only when the start hears so: one that gave up waiting (and
        // told its user) is gone, and its files are not opened behind its back.
        const std::optional<std::vector<std::string>> paths = DecodeMessage(buffer);
        const bool answered =
            paths && SendAll(client->Descriptor(), kAnswer, Clock::now());  // a few bytes into an empty socket
        Drop(client);
        if (!answered) return;
        QByteArrayList files;
        files.reserve(static_cast<qsizetype>(paths->size()));
        for (const std::string& path : *paths) files << QByteArray::fromStdString(path);
        // The receiver may open windows: let the socket finish first.
        SingleInstance* owner = &owner_;
        QTimer::singleShot(0, owner, [owner, files] { emit owner->filesArrived(files); });
    }

    SingleInstance& owner_;
    int fd_;
    int lock_;
    std::string name_;
    dev_t device_;
    ino_t inode_;
    QSocketNotifier* listening_ = nullptr;
    int clients_ = 0;
};

std::unique_ptr<SingleInstance::Channel> SingleInstance::Channel::Open(SingleInstance& owner,
                                                                       const std::string& path,
                                                                       bool& heldByAnother) {
    sockaddr_un address{};
    socklen_t length = 0;
    if (!AddressOf(path, address, length)) return nullptr;
    const int lock = TakeLock(path + ".lock", heldByAnother);
    if (lock < 0) return nullptr;

    // Whoever holds the lock owns the socket: one found there was left
    // behind by a program that ended without removing it.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) ::unlink(path.c_str());

    const int fd = NewSocket();
    if (fd < 0) {
        ::close(lock);
        return nullptr;
    }
    // Where the system takes the socket's own mode for the file that bind
    // makes (Linux), the file is the user's only from the start; elsewhere
    // the mode is set right after, within the user-only folder.
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    const bool bound = ::bind(fd, AsAddress(address), length) == 0;
    const bool ours = bound && ::chmod(path.c_str(), S_IRUSR | S_IWUSR) == 0 && ::lstat(path.c_str(), &info) == 0 &&
                      S_ISSOCK(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
    if (!ours || ::listen(fd, 2 * kMaxClients) != 0) {
        if (ours) ::unlink(path.c_str());
        ::close(fd);
        ::close(lock);
        return nullptr;
    }
    return std::make_unique<Channel>(owner, fd, lock, path, info.st_dev, info.st_ino);
}

SingleInstance::SingleInstance(std::string socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::IsListening() const { return channel_ != nullptr; }

bool SingleInstance::Listen() {
    if (IsListening()) return true;
    anotherHoldsIt_ = false;
    if (socketPath_.empty()) return false;
    channel_ = Channel::Open(*this, socketPath_, anotherHoldsIt_);
    return channel_ != nullptr;
}

}  // namespace velmora::platform
