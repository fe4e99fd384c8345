// The files that the open dialog and the main window's drops accept: any
// file, the one type "special/any".
#pragma once

#include <QString>

namespace velmora::ui::FileTypes {

// True when the item at path is one to read: any file (folders are never
// documents).
bool Matches(const QString& path);

// The open dialog's name filter: "special/any (*)".
QString DialogFilter();

}  // namespace velmora::ui::FileTypes
