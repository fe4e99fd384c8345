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
inline QString g_windPos = QStringLiteral("24,48,0,0");

// The start values that the application's start-up handler assigns just
// before ReadPref (g_ButtURL keeps its load-time value).
void AssignStartValues();

// The preferences file: g_prefname in the user's per-user settings folder.
QString PreferencesFilePath();

// Loads the file into the settings, or (missing file) beeps and writes it.
// A file that cannot be read or is not well-formed XML leaves the values.
void ReadPref();
// Writes the settings to the file, replacing it atomically; a file that
// cannot be written shows "Error : Impossible to save preferences !!! (#2)".
void CreatePref();

}  // namespace velmora::preferences
