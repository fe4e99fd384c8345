// A stand-in for the platform services that records what was asked of it.
#pragma once

#include <QStringList>
#include <QUrl>

#include <utility>
#include <vector>

#include "platform/PlatformServices.h"

namespace velmora::testing {

// Kept apart from the platform that fills it, so a test can read the counts and lists even when
// something else owns the platform.
struct PlatformLog {
    int beeps = 0;
    QStringList messages;
    std::vector<std::pair<QString, QString>> updateOffers;  // message, explanation
    std::vector<QUrl> openedUrls;
    std::vector<std::pair<platform::StoredScript, platform::ScriptTarget>> scripts;
    QStringList reveals;
    int keepClipboard = 0;
};

class RecordingPlatform : public platform::PlatformServices {
public:
    // The log is held by reference and must outlive this object. AskToUpdate gives the same answer
    // on each call, by default no.
    RecordingPlatform(PlatformLog& log, bool answerUpdate = false) : log_(log), answerUpdate_(answerUpdate) {}

    void Beep() override { ++log_.beeps; }
    bool CommandKeyDown() override { return false; }
    // Runs nothing and reports Done with the text "ok" whatever the script or target, so a caller
    // sees only success here.
    platform::ScriptResult RunScript(platform::StoredScript script, platform::ScriptTarget target) override {
        log_.scripts.emplace_back(script, target);
        return {platform::ScriptStatus::Done, QStringLiteral("ok")};
    }
    platform::RevealOutcome RevealInFileManager(const QString& absolutePath) override {
        log_.reveals << absolutePath;
        return platform::RevealOutcome::Shown;
    }
    void ShowMessage(const QString& text) override { log_.messages << text; }
    bool AskToUpdate(const QString& message, const QString& explanation) override {
        log_.updateOffers.emplace_back(message, explanation);
        return answerUpdate_;
    }
    void OpenUrl(const QUrl& url) override { log_.openedUrls.push_back(url); }
    // The text stays in this object and is not logged: ClipboardText gives back the last one set,
    // or an empty string before that.
    void SetClipboardText(const QString& text) override { clipboard_ = text; }
    QString ClipboardText() override { return clipboard_; }
    void KeepClipboardAfterExit() override { ++log_.keepClipboard; }

private:
    PlatformLog& log_;
    bool answerUpdate_;
    QString clipboard_;
};

}  // namespace velmora::testing
