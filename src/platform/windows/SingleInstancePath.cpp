// The hand-over channel's name on Windows: a named pipe of this user (the
// server's user-only option restricts it to the user's account).
#include "platform/HandOver.h"
#include "platform/SingleInstance.h"

namespace velmora::platform {

QString DefaultInstanceSocketPath() {
    QString user = qEnvironmentVariable("USERNAME");
    user.remove(QLatin1Char('\\')).remove(QLatin1Char('/'));
    return QStringLiteral("velmora-instance-") + user;
}

std::string handover::DefaultSocketPath() {
    return DefaultInstanceSocketPath().toStdString();
}

}  // namespace velmora::platform
