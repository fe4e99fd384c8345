#include "platform/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringDecoder>
#include <QTimer>

#include <memory>
#include <utility>

namespace velmora::platform {

namespace {

const QByteArray kHeader = QByteArrayLiteral("VELMORA-OPEN/1\n");
const QByteArray kAnswer = QByteArrayLiteral("OK\n");

constexpr int kConnectTimeoutMs = 250;
constexpr int kAnswerTimeoutMs = 3000;
// A client that has not sent its whole message by then is dropped.
constexpr int kClientDeadlineMs = 3000;

// A whole message has arrived when it ends with the end marker: paths are
// never empty and hold no NUL, so two NULs in a row (or a NUL right after
// the header) can only be the end.
bool Complete(const QByteArray& buffer) {
    if (buffer.size() <= kHeader.size() || !buffer.endsWith('\0')) return false;
    return buffer.size() == kHeader.size() + 1 || buffer.endsWith(QByteArrayView("\0\0", 2));
}

}  // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() = default;

QByteArray SingleInstance::EncodeMessage(const QStringList& absolutePaths) {
    QByteArray message = kHeader;
    for (const QString& path : absolutePaths) {
        message += path.toUtf8();
        message += '\0';
    }
    message += '\0';
    return message;
}

std::optional<QStringList> SingleInstance::DecodeMessage(const QByteArray& message) {
    if (message.size() > kMaxMessageBytes || !message.startsWith(kHeader)) return std::nullopt;
    QStringList paths;
    qsizetype at = kHeader.size();
    for (;;) {
        const qsizetype end = message.indexOf('\0', at);
        if (end < 0) return std::nullopt;  // no end marker
        if (end == at) {
            // The end marker, which must close the message.
            if (end + 1 != message.size()) return std::nullopt;
            return paths;
        }
        if (end - at > kMaxPathBytes || paths.size() >= kMaxPaths) return std::nullopt;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString path = utf8(QByteArrayView(message).sliced(at, end - at));
        if (utf8.hasError() || !QDir::isAbsolutePath(path)) return std::nullopt;
        paths << path;
        at = end + 1;
    }
}

bool SingleInstance::HandOverToRunning(const QStringList& absolutePaths,
                                       const QString& socketPath) {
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

bool SingleInstance::IsListening() const {
    return server_ != nullptr && server_->isListening();
}

bool SingleInstance::Listen() {
    if (IsListening()) return true;
    if (socketPath_.isEmpty()) return false;
    if (server_ == nullptr) {
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        server_->setMaxPendingConnections(kMaxClients);
        connect(server_, &QLocalServer::newConnection, this, &SingleInstance::AcceptClients);
    }
    // Someone answers there: another program runs. A socket file that nobody
    // answers on was left behind by a program that ended, and is replaced.
    // (With the user-only option Qt makes the socket elsewhere and renames it
    // into place, which would silently take the place of a live one.)
    QLocalSocket probe;
    probe.connectToServer(socketPath_);
    if (probe.waitForConnected(kConnectTimeoutMs)) {
        probe.abort();
        return false;
    }
    QLocalServer::removeServer(socketPath_);
    return server_->listen(socketPath_);
}

void SingleInstance::AcceptClients() {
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
        connect(deadline, &QTimer::timeout, client, &QLocalSocket::abort);
        deadline->start(kClientDeadlineMs);
        connect(client, &QLocalSocket::disconnected, this, [this, client] {
            --clients_;
            client->deleteLater();
        });
        connect(client, &QLocalSocket::readyRead, this, [this, client, buffer, deadline] {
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
            const QStringList files = *paths;
            QTimer::singleShot(0, this, [this, files] { emit filesArrived(files); });
        });
    }
}

}  // namespace velmora::platform
