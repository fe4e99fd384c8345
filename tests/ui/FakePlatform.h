// A recording stand-in for the platform services: it does nothing of what
// is asked, and keeps a log of every request in order.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <vector>

#include "platform/PlatformServices.h"
#include "platform/ScriptRunner.h"

namespace velmora::uitest {

// One RunScript call, kept as the two enum values it came with, so that a test can compare them
// exactly instead of parsing the log's text.
struct ScriptRun {
    platform::StoredScript script;
    platform::ScriptTarget target;
};

class FakePlatform : public platform::PlatformServices {
public:
    // Answers.
    bool commandKey = false;
    // Answers are read at the moment of the call, so a test sets them before it triggers the
    // request. The default lets a script succeed.
    platform::ScriptResult scriptResult{platform::ScriptStatus::Done, QStringLiteral("ok")};
    platform::RevealOutcome revealOutcome = platform::RevealOutcome::Shown;
    bool updateAnswer = false;

    // Records.
    int beeps = 0;
    std::vector<ScriptRun> scripts;
    QStringList revealed;
    QStringList messages;
    // Starts with a text of its own, so that a clipboard left alone can be told from one that was
    // emptied.
    QString clipboard = QStringLiteral("before");
    int clipboardWrites = 0;
    int keepClipboard = 0;
    // "beep", "script paste web-browser", "script front file-manager",
    // "clipboard", "reveal", "message ...", "keep"
    QStringList log;

    void Beep() override {
        ++beeps;
        log << QStringLiteral("beep");
    }
    bool CommandKeyDown() override { return commandKey; }
    platform::ScriptResult RunScript(platform::StoredScript script, platform::ScriptTarget target) override {
        scripts.push_back({script, target});
        // The log knows two words only: a script other than BringToFrontAndPaste is logged as
        // "front". The exact value is in scripts.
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
    }
    // Answers without a log entry, like CommandKeyDown and ClipboardText; tests that compare the
    // whole log need not list these questions.
    bool AskToUpdate(const QString&, const QString&) override { return updateAnswer; }
    void OpenUrl(const QUrl&) override {}
    void SetClipboardText(const QString& text) override {
        clipboard = text;
        // Counted apart from the text, because writing the same text twice would not show in
        // clipboard.
        ++clipboardWrites;
        log << QStringLiteral("clipboard");
    }
    QString ClipboardText() override { return clipboard; }
    void KeepClipboardAfterExit() override {
        ++keepClipboard;
        log << QStringLiteral("keep");
    }
};

}  // namespace velmora::uitest
