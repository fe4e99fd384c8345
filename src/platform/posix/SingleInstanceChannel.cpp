// The running program's end of the single-instance hand-over on POSIX
// systems (Linux, macOS): a plain local (AF_UNIX) stream socket, watched by
// Qt's event loop through socket notifiers. Which program runs is decided by
// a lock on a file beside the socket, held for as long as the program runs:
// two programs that start at the same moment cannot both take the socket,
// and a socket file whose lock nobody holds was left behind. The program
// makes its socket (and lock file) again when they are removed while it
// runs.
#include "platform/SingleInstance.h"

#include <QByteArray>
#include <QFile>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <cerrno>
#include <string>
#include <utility>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/HandOver.h"
#include "platform/posix/InstanceLock.h"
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

// A file that the channel made (its socket, or the lock file it holds):
// its descriptor, and which file it was when it was made.
struct Made {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

// True when the file made is no longer at path: nothing is there, or
// another file is. False while it is, and when that cannot be told.
bool Lost(const std::string& path, const Made& made) {
    if (made.fd < 0) return true;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT || errno == ENOTDIR;
    return info.st_dev != made.device || info.st_ino != made.inode;
}

Made TakeLock(const std::string& socketPath, bool& heldByAnother) {
    Made lock;
    lock.fd = instance_lock::Take(socketPath, heldByAnother);
    struct stat info {};
    if (lock.fd >= 0 && ::fstat(lock.fd, &info) == 0) lock.device = info.st_dev, lock.inode = info.st_ino;
    return lock;
}

// Binds and listens on path, user-only; no descriptor when the socket
// cannot be made. Only the holder of the lock makes the socket: one found
// there was left behind by a program that ended without removing it.
Made Bind(const std::string& path) {
    sockaddr_un address{};
    socklen_t length = 0;
    if (!AddressOf(path, address, length)) return {};
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) ::unlink(path.c_str());

    const int fd = NewSocket();
    if (fd < 0) return {};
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
        return {};
    }
    return {fd, info.st_dev, info.st_ino};
}

// The folder that holds path.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// How often the socket is looked after where its folder cannot be watched.
constexpr int kCheckMs = 1000;

}  // namespace

class SingleInstance::Channel : public QObject {
public:
    Channel(SingleInstance& owner, std::string path, Made lock, Made socket)
        : owner_(owner), path_(std::move(path)), folder_(FolderOf(path_)), lock_(lock) {
        ListenOn(socket);
        check_ = new QTimer(this);
        check_->setInterval(kCheckMs);
        QObject::connect(check_, &QTimer::timeout, this, [this] { Keep(); });
        // Watched through the file system's notices where the folder's name
        // is one that Qt gives back as the same bytes.
        const QString folder = QFile::decodeName(QByteArray::fromStdString(folder_));
        if (QFile::encodeName(folder).toStdString() == folder_) {
            watcher_ = new QFileSystemWatcher(this);
            watched_ = folder;
            QObject::connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { Keep(); });
        }
        Watch();
    }

    ~Channel() override {
        // The socket file goes with the program, unless another program's
        // socket has taken its place meanwhile.
        if (!Lost(path_, socket_)) ::unlink(path_.c_str());
        if (socket_.fd >= 0) ::close(socket_.fd);
        if (lock_.fd >= 0) ::close(lock_.fd);  // lets the next program run
        // The clients, children of this object, close themselves.
    }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Takes the lock, then binds and listens on path, user-only; none when
    // another program holds the lock (heldByAnother set) or the socket
    // cannot be made.
    static std::unique_ptr<Channel> Open(SingleInstance& owner, const std::string& path, bool& heldByAnother) {
        sockaddr_un address{};
        socklen_t length = 0;
        if (!AddressOf(path, address, length)) return nullptr;
        const Made lock = TakeLock(path, heldByAnother);
        if (lock.fd < 0) return nullptr;
        const Made socket = Bind(path);
        if (socket.fd < 0) {
            ::close(lock.fd);
            return nullptr;
        }
        return std::make_unique<Channel>(owner, path, lock, socket);
    }

private:
    void ListenOn(Made socket) {
        delete listening_;
        if (socket_.fd >= 0) ::close(socket_.fd);
        socket_ = socket;
        listening_ = new QSocketNotifier(static_cast<qintptr>(socket_.fd), QSocketNotifier::Read, this);
        listening_->setEnabled(clients_ < kMaxClients);
        QObject::connect(listening_, &QSocketNotifier::activated, this, [this] { Accept(); });
    }

    // The socket's folder is watched, or else the socket is looked after
    // every kCheckMs. A folder that was removed is no longer watched: it is
    // watched again once it has been made again.
    void Watch() {
        const bool watched = watcher_ != nullptr && (!watcher_->directories().isEmpty() || watcher_->addPath(watched_));
        if (watched)
            check_->stop();
        else if (!check_->isActive())
            check_->start();
    }

    // The socket (with its lock file and its folder) removed while the
    // program runs, by hand or by a cleaner of temporary folders: later
    // starts would find no program, or wait in vain for the one whose lock
    // they find held. They are made again.
    void Keep() {
        if (Lost(instance_lock::PathFor(path_), lock_)) {
            struct stat info {};
            if (::lstat(folder_.c_str(), &info) != 0 && errno == ENOENT) {
                MakePrivateFolder(folder_);
                if (watcher_ != nullptr) watcher_->removePath(watched_);  // it watched the folder that went
            }
            // The lock went with its file: it is taken again on a new one,
            // unless another program holds that one now (the place is then
            // that program's).
            bool heldByAnother = false;
            const Made lock = TakeLock(path_, heldByAnother);
            if (lock.fd < 0) {
                Watch();
                return;
            }
            if (lock_.fd >= 0) ::close(lock_.fd);
            lock_ = lock;
        }
        if (Lost(path_, socket_)) {
            const Made socket = Bind(path_);
            if (socket.fd < 0) {
                // The socket cannot be made again for now: the lock is let
                // go, so that no later start waits for this program; the
                // next look takes the place again if it is still free.
                ::close(lock_.fd);
                lock_ = {};
                check_->start();
                return;
            }
            ListenOn(socket);
        }
        Watch();
    }

    void Accept() {
        // Later clients wait in the socket's queue while every place is
        // taken: their starts wait their turn.
        while (clients_ < kMaxClients) {
            const int fd = ::accept(socket_.fd, nullptr, nullptr);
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
    std::string path_;
    std::string folder_;
    Made lock_;
    Made socket_;
    QSocketNotifier* listening_ = nullptr;
    int clients_ = 0;
    QFileSystemWatcher* watcher_ = nullptr;
    QString watched_;
    QTimer* check_ = nullptr;
};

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
