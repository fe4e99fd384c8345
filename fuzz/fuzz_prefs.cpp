// The preferences reader on any bytes: the input is written as the
// preferences file in a private settings folder and LoadPreferences loads it.
// Whatever it read must survive a write and a second read unchanged, and a
// file that it did not take must be kept, byte for byte, beside the new one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <memory>
#include <string_view>

#include <QString>
#include <QStringList>
#include <QUrl>

#include "FuzzTempDir.h"
#include "platform/PlatformServices.h"
#include "settings/Preferences.h"

namespace {

namespace prefs = velmora::preferences;

// Nothing may reach the desktop from here: a quiet stand-in for the
// platform's services.
class QuietPlatform final : public velmora::platform::PlatformServices {
public:
    void Beep() override {}
    bool CommandKeyDown() override { return false; }
    velmora::platform::ScriptResult RunScript(velmora::platform::StoredScript,
                                              velmora::platform::ScriptTarget) override {
        return {velmora::platform::ScriptStatus::Failed, QString()};
    }
    velmora::platform::RevealOutcome RevealInFileManager(const QString&) override {
        return velmora::platform::RevealOutcome::FirstSendFailed;
    }
    void ShowMessage(const QString&) override {}
    bool AskToUpdate(const QString&, const QString&) override { return false; }
    void OpenUrl(const QUrl&) override {}
    void SetClipboardText(const QString&) override {}
    QString ClipboardText() override { return {}; }
    void KeepClipboardAfterExit() override {}
};

struct Settings {
    bool bbcode, autoCut, url, autoQuit;
    QString urlImage, windPos;
    bool operator==(const Settings&) const = default;
};

Settings Current() {
    return {prefs::g_ButtBBcode,
            prefs::g_ButtAutoCut,
            prefs::g_ButtURL,
            prefs::g_autoQuit,
            prefs::g_URLimage,
            prefs::g_windPos};
}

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
    velmora::platform::SetPlatform(std::make_unique<QuietPlatform>());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    velmora::fuzz::WriteFile(prefs::PreferencesFilePath().toStdString(), input);

    prefs::g_ButtURL = false;
    prefs::AssignStartValues();
    prefs::LoadPreferences();
    Settings read = Current();

    // What was read is written and read again: nothing may change but the
    // window position's normal form.
    prefs::SavePreferences();
    const std::string kept = prefs::PreferencesFilePath().toStdString() + ".unread";
    if (std::filesystem::exists(kept)) {
        if (velmora::fuzz::ReadFile(kept) != input) {
            std::fprintf(stderr, "the copy kept of a file not taken differs from it\n");
            std::abort();
        }
        std::filesystem::remove(kept);
    }
    prefs::g_ButtURL = false;
    prefs::AssignStartValues();
    prefs::LoadPreferences();
    read.windPos = FourFields(read.windPos);
    if (!(Current() == read)) {
        std::fprintf(stderr,
                     "preferences changed in a write and read: URLimage '%s' windPos '%s'\n",
                     qPrintable(read.urlImage),
                     qPrintable(read.windPos));
        std::abort();
    }
    return 0;
}
