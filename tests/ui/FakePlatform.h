// A recording stand-in for the platform services: it does nothing of what
// is asked, and keeps a log of every request in order.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <functional>
#include <vector>

#include "platform/PlatformServices.h"

namespace velmora::uitest {

struct ScriptRun {
    int id;
    QVariantList parameters;
};

class FakePlatform : public platform::PlatformServices {
public:
    // Answers.
    bool commandKey = false;
    QString scriptResult = QStringLiteral("ok");
    platform::RevealOutcome revealOutcome = platform::RevealOutcome::Shown;
    bool updateAnswer = false;
    // Runs while a message box would be up.
    std::function<void()> whileMessageShown;

    // Records.
    int beeps = 0;
    std::vector<ScriptRun> scripts;
    QStringList revealed;
    QStringList messages;
    QString clipboard = QStringLiteral("before");
    int clipboardWrites = 0;
    int keepClipboard = 0;
    QStringList log;  // "beep", "script 169 Safari", "clipboard", "reveal", "message ...", "keep"

    void Beep() override {
        ++beeps;
        log << QStringLiteral("beep");
    }
    bool CommandKeyDown() override { return commandKey; }
    QString RunScript(int scriptId, const QVariantList& parameters) override {
        scripts.push_back({scriptId, parameters});
        QStringList texts;
        for (const QVariant& p : parameters) texts << p.toString();
        log << QStringLiteral("script %1 %2").arg(scriptId).arg(texts.join(QLatin1Char(' ')));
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
    bool AskToUpdate(const QString&, const QString&) override { return updateAnswer; }
    void OpenUrl(const QUrl&) override {}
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
};

}  // namespace velmora::uitest
