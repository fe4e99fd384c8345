// The hand-over message, the same on every system. The channel that carries
// it is in posix/ and windows/.
#include "platform/SingleInstance.h"

#include <QDir>
#include <QStringDecoder>

#include "platform/SingleInstanceProtocol.h"

namespace velmora::platform {

using handover::kHeader;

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

}  // namespace velmora::platform
