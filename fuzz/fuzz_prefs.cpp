// The preferences reader on any bytes: the input is written as the
// preferences file in a private settings folder and LoadPreferences reads it.
// Whatever it read must survive a write and a second read unchanged, and a
// file that it did not take must be kept, byte for byte, beside the new one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <QString>
#include <QStringList>

#include "FuzzTempDir.h"
#include "settings/Preferences.h"

namespace {

namespace prefs = velmora::preferences;

// The window position as the writer stores it: the first four fields.
QString FourFields(const QString& text) {
    QStringList fields = text.split(QLatin1Char(','));
    while (fields.size() < 4) fields.append(QString());
    return fields.mid(0, 4).join(QLatin1Char(','));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const auto& dir = velmora::fuzz::TempDir();
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const QString path = prefs::PreferencesFilePath();
    velmora::fuzz::WriteFile(path.toStdString(), input);

    prefs::Settings read;
    prefs::LoadPreferences(path, read);

    // What was read is written and read again: nothing may change but the
    // window position's normal form.
    prefs::StorePreferences(read, path);
    const std::string kept = path.toStdString() + ".unread";
    if (std::filesystem::exists(kept)) {
        if (velmora::fuzz::ReadFile(kept) != input) {
            std::fprintf(stderr, "the copy kept of a file not taken differs from it\n");
            std::abort();
        }
        std::filesystem::remove(kept);
    }
    prefs::Settings again;
    prefs::LoadPreferences(path, again);
    read.windPos = FourFields(read.windPos);
    if (!(again == read)) {
        std::fprintf(stderr,
                     "preferences changed in a write and read: URLimage '%s' windPos '%s'\n",
                     qPrintable(read.urlImage),
                     qPrintable(read.windPos));
        std::abort();
    }
    return 0;
}
