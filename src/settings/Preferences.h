// The program-wide options, kept between runs in the preferences file.
#pragma once

#include <QString>

namespace velmora::preferences {

inline QString g_prefname = QStringLiteral("Velmora.plist");
inline bool g_ButtBBcode = true;
inline bool g_ButtAutoCut = true;
inline bool g_ButtURL = false;
inline QString g_URLimage;
inline bool g_autoQuit = false;
// Read from the file and written back, so that the file keeps its windPos;
// no window takes its position from it.
inline QString g_windPos = QStringLiteral("24,48,0,0");

// The start values that the application's start-up handler assigns just
// before LoadPreferences (g_ButtURL keeps its load-time value).
void AssignStartValues();

// The preferences file: g_prefname in the user's per-user settings folder.
QString PreferencesFilePath();

// Loads the file into the settings, or (missing file) beeps and writes it.
// A file that is not taken (not a regular file, over 64 KiB, unreadable, not
// well-formed XML, or with a document type declaration) leaves the values.
void LoadPreferences();
// Writes the settings to the file, replacing it atomically; through a
// symbolic link, the user's regular file it leads to is replaced. A file in
// place that the start would not take is first kept beside it, as
// "NAME.unread" (or "NAME.unread-2" and on). Anything but a regular file in
// the file's place (or at the link's end) is left alone, and like a file
// that cannot be written shows "Error : Impossible to save preferences !!! (#2)".
void SavePreferences();
// SavePreferences without the message: false when the settings could not be
// stored. For a program that can no longer show anything (its display gone).
bool StorePreferences();

}  // namespace velmora::preferences
