// The program-wide options as one value, and the preferences file that keeps
// them between runs. Nothing here shows anything: reading and writing say
// how they went, and the program decides what the user sees.
#pragma once

#include <QString>

namespace velmora::preferences {

// The options that the main window's controls show and change, in the order
// of the file's elements. A new value holds their start values.
struct Settings {
    bool bbcode = true;     // "BBcode": the caption with BBcode tags
    bool autoCut = true;    // "AutoCut": the caption goes to the clipboard
    bool autoQuit = false;  // "AutoQuit": quit right after a caption has been cut
    bool url = false;       // "URLstate": the picture's web address before the caption
    QString urlImage;       // "URLimage": base web address of the user's pictures
    // "windPos": a window position, read from the file and written back;
    // no window takes its position from it.
    QString windPos = QStringLiteral("24,48,0,0");

    bool operator==(const Settings&) const = default;
};

// The preferences file: "Velmora.plist" in the user's per-user settings
// folder; empty when there is no such folder.
QString PreferencesFilePath();

// How a read of the file went.
enum class LoadOutcome {
    Read,        // the file's settings were read
    NotTaken,    // a file that the program does not take: nothing was read
    Created,     // there was no file: one was written with the settings given
    NotCreated,  // there was no file, and none could be written
    NoPlace,     // no path: nothing was read or written
};

// Reads the file at path into settings (a setting whose element is absent
// keeps its value), or, when there is no file, writes settings to it. A
// file that is not taken (not a regular file, over 64 KiB, unreadable, not
// well-formed XML, or with a document type declaration) leaves settings as
// they are.
LoadOutcome LoadPreferences(const QString& path, Settings& settings);

// Writes settings to the file at path, replacing it atomically (the new file
// and its folder synced); through a symbolic link, the user's regular file
// it leads to is replaced. A file in place that the start would not take is
// first kept beside it, as "NAME.unread" (or "NAME.unread-2" and on).
// Anything but a regular file in the file's place (or at the link's end) is
// left alone. False when the settings could not be stored; an empty path
// stores nothing and is no failure.
bool StorePreferences(const Settings& settings, const QString& path);

}  // namespace velmora::preferences
