// The real services on Linux and the other freedesktop systems: shell
// versions of the stored scripts, the file manager over D-Bus, and the
// clipboard handed over at exit.
#pragma once

#include "platform/QtPlatformServices.h"
#include "platform/ScriptRunner.h"

namespace velmora::platform {

class LinuxPlatformServices : public QtPlatformServices {
public:
    // source gives the text of a script by number (the stored scripts unless
    // a test gives others); timeoutMs bounds one run.
    explicit LinuxPlatformServices(ScriptSource source = StoredScriptText, int timeoutMs = kScriptTimeoutMs);

    // Runs the script as `/bin/sh -c <text> velmora <parameter>...`: each
    // parameter is one argument ($1, $2, ...), never part of the text.
    QString RunScript(int scriptId, const QVariantList& parameters) override;
    RevealOutcome RevealInFileManager(const QString& absolutePath) override;
    void KeepClipboardAfterExit() override;

private:
    ScriptSource source_;
    int timeoutMs_;
};

}  // namespace velmora::platform
