// The tests' stand-in for the platform services: it does nothing of what is
// asked, gives the answers a test set, and keeps a log of every request.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/PlatformServices.h"
#include "platform/ScriptRunner.h"

namespace velmora::testing {

struct ScriptRun {
    platform::StoredScript script;
    platform::ScriptTarget target;
};

// What was asked of the fake.
struct PlatformLog {
    int beeps = 0;
    std::vector<ScriptRun> scripts;
    QStringList revealed;
    QStringList messages;
    std::vector<std::pair<QString, QString>> updateOffers;  // message, explanation
    std::vector<QUrl> openedUrls;
    QString clipboard = QStringLiteral("before");
    int clipboardWrites = 0;
    int keepClipboard = 0;
    int letGoOfClipboard = 0;
    // In order: "beep", "script paste web-browser", "script front file-manager",
    // "clipboard", "reveal", "message ...", "keep", "let go".
    QStringList log;
};

class FakePlatform : public platform::PlatformServices, public PlatformLog {
public:
    // Answers.
    bool commandKey = false;
    platform::ScriptResult scriptResult{platform::ScriptStatus::Done, QStringLiteral("ok")};
    platform::RevealOutcome revealOutcome = platform::RevealOutcome::Shown;
    bool updateAnswer = false;
    // Runs while a message box would be up.
    std::function<void()> whileMessageShown;

    void Beep() override {
        ++beeps;
        log << QStringLiteral("beep");
    }
    bool CommandKeyDown() override { return commandKey; }
    platform::ScriptResult RunScript(platform::StoredScript script, platform::ScriptTarget target) override {
        scripts.push_back({script, target});
        const bool paste = script == platform::StoredScript::BringToFrontAndPaste;
        log << QStringLiteral("script %1 %2")
                   .arg(paste ? QStringLiteral("paste") : QStringLiteral("front"), platform::ScriptTargetName(target));
        return scriptResult;
    }
    platform::RevealOutcome RevealInFileManager(const QString& absolutePath) override {
        revealed << absolutePath;
        log << QStringLiteral("reveal");
        return revealOutcome;
    }
    void ShowMessage(const QString& text) override {
        messages << text;
        log << QStringLiteral("message ") + text;
        if (whileMessageShown) whileMessageShown();
    }
    bool AskToUpdate(const QString& message, const QString& explanation) override {
        updateOffers.emplace_back(message, explanation);
        return updateAnswer;
    }
    void OpenUrl(const QUrl& url) override { openedUrls.push_back(url); }
    void SetClipboardText(const QString& text) override {
        clipboard = text;
        ++clipboardWrites;
        log << QStringLiteral("clipboard");
    }
    QString ClipboardText() override { return clipboard; }
    void KeepClipboardAfterExit() override {
        ++keepClipboard;
        log << QStringLiteral("keep");
    }
    void LetGoOfClipboard() override {
        ++letGoOfClipboard;
        log << QStringLiteral("let go");
    }
};

// Puts a new fake in place of the platform services and returns it; it lives
// until the next platform::SetPlatform.
inline FakePlatform& UseFakePlatform() {
    auto fake = std::make_unique<FakePlatform>();
    FakePlatform& installed = *fake;
    platform::SetPlatform(std::move(fake));
    return installed;
}

}  // namespace velmora::testing
