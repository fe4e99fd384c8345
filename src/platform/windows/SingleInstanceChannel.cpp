// The single-instance hand-over on Windows: Qt's local server and socket (a
// named pipe), the server restricted to the user's account; both ends, since
// a later start there is the program itself.
#include "platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/HandOver.h"

namespace velmora::platform {

using namespace handover;

// Carries file paths from a later start of the program to the running one, over a local socket.
// The running side listens through Channel, which gathers each client's bytes until a message is
// complete, decodes it, answers, and then emits filesArrived on the owner from the event loop. The
// later start calls HandOver, which sends each message on a connection of its own and counts it as
// delivered once the full answer is back. Both ends must use the same socket name, and the
// receiving end needs a running event loop.
class SingleInstance::Channel : public QObject {
public:
    explicit Channel(SingleInstance& owner) : owner_(owner), server_(new QLocalServer(this)) {
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        server_->setMaxPendingConnections(kMaxClients);
        QObject::connect(server_, &QLocalServer::newConnection, this, [this] { Accept(); });
    }

    // False when another program answers there (heldByAnother set) or the
    // pipe cannot be made.
    bool Listen(const QString& name, bool& heldByAnother) {
        // Two servers can listen on one pipe name on Windows, so a successful listen would not
        // prove that the name was free; connecting first does.
        QLocalSocket probe;
        probe.connectToServer(name);
        heldByAnother = probe.waitForConnected(250);
        if (heldByAnother) {
            probe.abort();
            return false;
        }
        QLocalServer::removeServer(name);
        return server_->listen(name);
    }

private:
    void Accept() {
        while (QLocalSocket* client = server_->nextPendingConnection()) {
            if (clients_ >= kMaxClients) {
                client->abort();
                client->deleteLater();
                continue;
            }
            ++clients_;
            // One byte above the limit is enough for the size test below to notice a message that
            // is too long.
            client->setReadBufferSize(kMaxMessageBytes + 1);
            auto buffer = std::make_shared<QByteArray>();
            auto* deadline = new QTimer(client);
            deadline->setSingleShot(true);
            QObject::connect(deadline, &QTimer::timeout, client, &QLocalSocket::abort);
            // Counts from the accept and is not restarted by partial data, so a client that sends
            // slowly cannot keep its place.
            deadline->start(kClientDeadlineMs);
            QObject::connect(client, &QLocalSocket::disconnected, this, [this, client] {
                --clients_;
                client->deleteLater();
            });
            QObject::connect(client, &QLocalSocket::readyRead, this, [this, client, buffer, deadline] {
                *buffer += client->readAll();
                if (static_cast<std::size_t>(buffer->size()) > kMaxMessageBytes) {
                    client->abort();
                    return;
                }
                const std::string_view bytes(buffer->constData(), static_cast<std::size_t>(buffer->size()));
                // A message may arrive in several pieces; the shared buffer keeps them between
                // calls.
                if (!Complete(bytes)) return;
                deadline->stop();
                const std::optional<std::vector<std::string>> paths = DecodeMessage(bytes);
                // The view in bytes ends here; paths holds its own strings.
                buffer->clear();
                if (!paths) {
                    client->abort();
                    return;
                }
                client->write(kAnswer.data(), static_cast<qint64>(kAnswer.size()));
                client->flush();
                client->disconnectFromServer();
                // The receiver may open windows: let the socket finish first.
                SingleInstance* owner = &owner_;
                QByteArrayList files;
                for (const std::string& path : *paths) files << QByteArray::fromStdString(path);
                // With owner as the context, the call is dropped if owner is destroyed first.
                QTimer::singleShot(0, owner, [owner, files] { emit owner->filesArrived(files); });
            });
        }
    }

    SingleInstance& owner_;
    QLocalServer* server_;
    int clients_ = 0;
};

SingleInstance::SingleInstance(std::string socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::IsListening() const {
    return channel_ != nullptr;
}

bool SingleInstance::Listen() {
    if (IsListening()) return true;
    if (socketPath_.empty()) return false;
    anotherHoldsIt_ = false;
    auto channel = std::make_unique<Channel>(*this);
    if (!channel->Listen(QString::fromStdString(socketPath_), anotherHoldsIt_)) return false;
    // Stored only after a successful listen, so IsListening stays false after a failure and Listen
    // can be tried again.
    channel_ = std::move(channel);
    return true;
}

namespace handover {

Outcome HandOver(const std::vector<std::string>& absolutePaths, const std::string& socketPath, int patienceMs) {
    if (absolutePaths.empty() || socketPath.empty()) return Outcome::Nobody;
    const std::optional<std::vector<std::string>> messages = Messages(absolutePaths);
    if (!messages) return Outcome::NotTaken;
    const QString name = QString::fromStdString(socketPath);
    // One deadline covers all messages: of 1000 ms, a first message that takes 300 leaves 700 for
    // the rest.
    QDeadlineTimer deadline(patienceMs);
    bool first = true;
    for (const std::string& message : *messages) {
        for (;;) {
            QLocalSocket socket;
            socket.connectToServer(name);
            // At least 1 ms, so even a spent deadline allows one brief attempt before the expiry
            // test below.
            if (!socket.waitForConnected(static_cast<int>(qMax<qint64>(deadline.remainingTime(), 1)))) {
                if (socket.error() == QLocalSocket::ServerNotFoundError ||
                    socket.error() == QLocalSocket::ConnectionRefusedError)
                    return first ? Outcome::Nobody : Outcome::NotTaken;
            } else {
                socket.write(message.data(), static_cast<qint64>(message.size()));
                QByteArray answer;
                while (answer.size() < static_cast<qsizetype>(kAnswer.size()) &&
                       socket.waitForReadyRead(static_cast<int>(qMax<qint64>(deadline.remainingTime(), 1))))
                    answer += socket.read(static_cast<qint64>(kAnswer.size()) - answer.size());
                socket.abort();
                if (answer.toStdString() == kAnswer) break;
            }
            // Reached after a failed connection or a missing or different answer: the same message
            // is sent again on a new socket until time runs out.
            if (deadline.hasExpired()) return Outcome::NotTaken;
            QThread::msleep(20);
        }
        first = false;
    }
    return Outcome::Handed;
}

}  // namespace handover

}  // namespace velmora::platform
