// The hand-over channel's name on Windows: a named pipe of this user (the
// server's user-only option restricts it to the user's account).
#include <QString>

#include "platform/HandOver.h"

namespace velmora::platform {

std::string handover::DefaultSocketPath() {
    QString user = qEnvironmentVariable("USERNAME");
    user.remove(QLatin1Char('\\')).remove(QLatin1Char('/'));
    return (QStringLiteral("velmora-instance-") + user).toStdString();
}

}  // namespace velmora::platform
