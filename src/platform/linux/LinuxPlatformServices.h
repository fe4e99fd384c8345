// The real services on Linux and the other freedesktop systems: the stored
// scripts as one shell script, the file manager over D-Bus, and the
// clipboard: under Wayland through wl-copy, on X11 handed over at exit.
#pragma once

#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

#include "platform/QtPlatformServices.h"
#include "platform/ScriptRunner.h"

namespace velmora::platform {

class WaylandClipboard;

// The stored shell script that brings a window to the front and, given
// --paste, pastes into it.
QString StoredShellScript();

// The arguments after the script's name ($0) for one run.
QStringList ShellScriptArguments(StoredScript script, ScriptTarget target);

class LinuxPlatformServices : public QtPlatformServices {
public:
    // Where the shell script's text comes from: the stored one unless a test
    // gives another.
    using ScriptSource = std::function<QString()>;

    // timeoutMs bounds one run of the script.
    explicit LinuxPlatformServices(ScriptSource source = StoredShellScript, int timeoutMs = kScriptTimeoutMs);
    ~LinuxPlatformServices() override;

    // Both stored scripts are one shell script, run as
    // `/bin/sh -c <text> velmora [--paste] <target>`.
    ScriptResult RunScript(StoredScript script, ScriptTarget target) override;
    RevealOutcome RevealInFileManager(const QString& absolutePath) override;
    // Under Wayland (natively or through Xwayland) the text goes to the
    // session's clipboard through wl-copy; elsewhere, or when wl-copy cannot
    // set it, through Qt, and under Wayland wl-copy tries again a few times
    // in the next seconds, unless somebody copies in the meantime.
    void SetClipboardText(const QString& text) override;
    void KeepClipboardAfterExit() override;
    void LetGoOfClipboard() override;

private:
    // The Wayland clipboard, nullptr when the program does not run under
    // Wayland (decided on first use).
    WaylandClipboard* Wayland();
    void KeepOnWaylandClipboard(WaylandClipboard& wayland);
    // Tries the missing copy again now and then (WaylandClipboard::TryAgain),
    // or no more.
    void TryAgainLater();
    void StopTryingAgain();

    ScriptSource source_;
    int timeoutMs_;
    bool waylandDecided_ = false;
    std::unique_ptr<WaylandClipboard> wayland_;
    QPointer<QTimer> tryAgain_;  // owned by the application
    int triesLeft_ = 0;
};

}  // namespace velmora::platform
