/*
 * Shows a file in the desktop's file manager over the session bus, or else opens its folder.
 * RevealWithFileManager first checks that the service runs or can be started, then calls ShowItems
 * and sorts the reply. The folder is the fallback only where the service is absent; other errors
 * are reported to the caller.
 */
#include "platform/linux/FileManagerReveal.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace velmora::platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kInterface = QStringLiteral("org.freedesktop.FileManager1");

bool ServiceReachable(QDBusConnection& bus) {
    QDBusConnectionInterface* daemon = bus.interface();
    if (daemon == nullptr) return false;
    // A failed query reads as false here and falls through to the list of startable services.
    if (daemon->isServiceRegistered(kService).value()) return true;
    // Not running yet, but the bus may start it on the first call.
    QDBusMessage list = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("ListActivatableNames"));
    const QDBusReply<QStringList> names = bus.call(list, QDBus::Block, 2000);
    return names.isValid() && names.value().contains(kService);
}

// The file manager went away, or the bus could not start it: as good as
// absent, so the folder is opened instead.
bool ServiceUnavailable(const QDBusError& error) {
    // The last test matches a whole family of errors by prefix, for example
    // org.freedesktop.DBus.Error.Spawn.ExecFailed.
    return error.type() == QDBusError::ServiceUnknown ||
           error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
           error.name().startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."));
}

RevealOutcome OpenContainingFolder(const QString& absolutePath) {
    // For /home/a/b.txt this is /home/a; the file itself is not selected in the opened folder.
    const QString folder = QFileInfo(absolutePath).absolutePath();
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)) ? RevealOutcome::Shown
                                                                  : RevealOutcome::FirstSendFailed;
}

}  // namespace

RevealOutcome RevealWithFileManager(const QString& absolutePath, const QString& startupId, int replyTimeoutMs) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !ServiceReachable(bus)) return OpenContainingFolder(absolutePath);

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("ShowItems"));
    const QString uri = QUrl::fromLocalFile(absolutePath).toString(QUrl::FullyEncoded);
    call << QStringList{uri} << startupId;
    // replyTimeoutMs bounds this call alone; the lookup before it can add its own two seconds.
    const QDBusMessage reply = bus.call(call, QDBus::Block, replyTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) return RevealOutcome::Shown;
    const QDBusError error(reply);
    if (ServiceUnavailable(error)) return OpenContainingFolder(absolutePath);
    // A timeout ends here too. The file manager may still act on the call, so opening the folder
    // as well could show two windows.
    return RevealOutcome::SecondSendFailed;
}

}  // namespace velmora::platform
