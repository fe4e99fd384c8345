/*
 * Decides what can be opened: all but folders, so a missing path matches.
 */
#include "ui/FileTypes.h"

#include <QFileInfo>

namespace velmora::ui::FileTypes {

bool Matches(const QString& path) { return !QFileInfo(path).isDir(); }

QString DialogFilter() { return QStringLiteral("special/any (*)"); }

}  // namespace velmora::ui::FileTypes
