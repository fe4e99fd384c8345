// The hand-over socket's place on POSIX systems (Linux, macOS).
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

// A real folder (not a link), owned by this user, that nobody else may enter.
bool PrivateFolder(const QString& folder) {
    struct stat info {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

}  // namespace

QString DefaultInstanceSocketPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && PrivateFolder(runtime))
        return runtime + QStringLiteral("/velmora-instance");

    const QString folder =
        QDir::tempPath() + QStringLiteral("/velmora-%1").arg(static_cast<qulonglong>(::getuid()));
    ::mkdir(QFile::encodeName(folder).constData(), 0700);  // may exist already
    if (!PrivateFolder(folder)) return {};
    return folder + QStringLiteral("/instance");
}

}  // namespace velmora::platform
