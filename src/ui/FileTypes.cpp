#include "ui/FileTypes.h"

#include <QFileInfo>

namespace velmora::ui::FileTypes {

const FileType& SpecialAny() {
    static const FileType any{QStringLiteral("special/any"), {}, QStringLiteral("????"), QStringLiteral("????")};
    return any;
}

bool Matches(const FileType& type, const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) return false;
    if (type.Extensions.isEmpty()) return true;
    const QString suffix = info.suffix();
    for (const QString& extension : type.Extensions) {
        if (suffix.compare(extension, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

QString DialogFilter(const FileType& type) {
    if (type.Extensions.isEmpty()) return type.Name + QStringLiteral(" (*)");
    QStringList patterns;
    for (const QString& extension : type.Extensions) patterns << QStringLiteral("*.") + extension;
    return type.Name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

}  // namespace velmora::ui::FileTypes
