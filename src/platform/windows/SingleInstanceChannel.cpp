// The single-instance hand-over on Windows: Qt's local server and socket (a
// named pipe), the server restricted to the user's account.
#include "platform/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <memory>
#include <utility>

#include "platform/SingleInstanceProtocol.h"

namespace velmora::platform {

using namespace handover;

class SingleInstance::Channel : public QObject {
public:
    explicit Channel(SingleInstance& owner) : owner_(owner), server_(new QLocalServer(this)) {
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        server_->setMaxPendingConnections(kMaxClients);
        QObject::connect(server_, &QLocalServer::newConnection, this, [this] { Accept(); });
    }

    bool Listen(const QString& name) {
        // Someone answers there: another program runs.
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(kConnectTimeoutMs)) {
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
            client->setReadBufferSize(kMaxMessageBytes + 1);
            auto buffer = std::make_shared<QByteArray>();
            auto* deadline = new QTimer(client);
            deadline->setSingleShot(true);
            QObject::connect(deadline, &QTimer::timeout, client, &QLocalSocket::abort);
            deadline->start(kClientDeadlineMs);
            QObject::connect(client, &QLocalSocket::disconnected, this, [this, client] {
                --clients_;
                client->deleteLater();
            });
            QObject::connect(client, &QLocalSocket::readyRead, this, [this, client, buffer, deadline] {
                *buffer += client->readAll();
                if (buffer->size() > kMaxMessageBytes) {
                    client->abort();
                    return;
                }
                if (!Complete(*buffer)) return;
                deadline->stop();
                const std::optional<QStringList> paths = DecodeMessage(*buffer);
                buffer->clear();
                if (!paths) {
                    client->abort();
                    return;
                }
                client->write(kAnswer);
                client->flush();
                client->disconnectFromServer();
                // The receiver may open windows: let the socket finish first.
                SingleInstance* owner = &owner_;
                const QStringList files = *paths;
                QTimer::singleShot(0, owner, [owner, files] { emit owner->filesArrived(files); });
            });
        }
    }

    SingleInstance& owner_;
    QLocalServer* server_;
    int clients_ = 0;
};

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::HandOverToRunning(const QStringList& absolutePaths, const QString& socketPath) {
    if (absolutePaths.isEmpty() || socketPath.isEmpty()) return false;
    const QByteArray message = EncodeMessage(absolutePaths);
    if (!DecodeMessage(message)) return false;  // nothing the other side would take

    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    socket.write(message);
    if (!socket.waitForBytesWritten(kAnswerTimeoutMs)) return false;
    QByteArray answer;
    while (answer.size() < kAnswer.size()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(kAnswerTimeoutMs)) break;
        answer += socket.read(kAnswer.size() - answer.size());
    }
    socket.disconnectFromServer();
    return answer == kAnswer;
}

bool SingleInstance::AnotherListens(const QString& socketPath) {
    if (socketPath.isEmpty()) return false;
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    const bool answered = probe.waitForConnected(2 * kConnectTimeoutMs);
    probe.abort();
    return answered;
}

bool SingleInstance::IsListening() const {
    return channel_ != nullptr;
}

bool SingleInstance::Listen() {
    if (IsListening()) return true;
    if (socketPath_.isEmpty()) return false;
    auto channel = std::make_unique<Channel>(*this);
    if (!channel->Listen(socketPath_)) return false;
    channel_ = std::move(channel);
    return true;
}

}  // namespace velmora::platform
