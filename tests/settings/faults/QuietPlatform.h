// A stand-in for the platform's services that records the messages and
// beeps asked of it, so that nothing reaches the desktop.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include "platform/PlatformServices.h"

namespace velmora::prefsfaults {

class QuietPlatform final : public platform::PlatformServices {
public:
    int beeps = 0;
    QStringList messages;

    void Beep() override { ++beeps; }
    bool CommandKeyDown() override { return false; }
    platform::ScriptResult RunScript(platform::StoredScript, platform::ScriptTarget) override { return {}; }
    platform::RevealOutcome RevealInFileManager(const QString&) override {
        return platform::RevealOutcome::FirstSendFailed;
    }
    void ShowMessage(const QString& text) override { messages << text; }
    bool AskToUpdate(const QString&, const QString&) override { return false; }
    void OpenUrl(const QUrl&) override {}
    void SetClipboardText(const QString&) override {}
    QString ClipboardText() override { return {}; }
    void KeepClipboardAfterExit() override {}
};

}  // namespace velmora::prefsfaults
