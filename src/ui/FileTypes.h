// The file type set that the open dialog and the main window's drops accept.
#pragma once

#include <QString>
#include <QStringList>

namespace velmora::ui::FileTypes {

struct FileType {
    QString Name;
    QStringList Extensions;  // none: no name test
    QString MacType;         // "????": any type code
    QString MacCreator;      // "????": any creator code
};

// The set's one entry, "special/any": every file.
const FileType& SpecialAny();

// True when the file type matches the item at path: any file for
// "special/any" (folders are never documents).
bool Matches(const FileType& type, const QString& path);

// The open dialog's name filter for the type: "special/any (*)".
QString DialogFilter(const FileType& type);

}  // namespace velmora::ui::FileTypes
