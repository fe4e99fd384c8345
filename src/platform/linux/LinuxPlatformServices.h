// The real services on Linux and the other freedesktop systems: the stored
// scripts as one shell script, the file manager over D-Bus, and the
// clipboard handed over at exit.
#pragma once

#include "platform/QtPlatformServices.h"
#include "platform/ScriptRunner.h"

#include <functional>

namespace velmora::platform {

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

    // Both stored scripts are one shell script, run as
    // `/bin/sh -c <text> velmora [--paste] <target>`.
    ScriptResult RunScript(StoredScript script, ScriptTarget target) override;
    RevealOutcome RevealInFileManager(const QString& absolutePath) override;
    void KeepClipboardAfterExit() override;

private:
    ScriptSource source_;
    int timeoutMs_;
};

}  // namespace velmora::platform
