// The real services on Linux and the other freedesktop systems: shell
// versions of the stored scripts, the file manager over D-Bus, and the
// clipboard: under Wayland through wl-copy, on X11 handed over at exit.
#pragma once

#include <memory>

#include "platform/QtPlatformServices.h"
#include "platform/ScriptRunner.h"

namespace velmora::platform {

class WaylandClipboard;

class LinuxPlatformServices : public QtPlatformServices {
public:
    // source gives the text of a script by number (the stored scripts unless
    // a test gives others); timeoutMs bounds one run.
    explicit LinuxPlatformServices(ScriptSource source = StoredScriptText, int timeoutMs = kScriptTimeoutMs);
    ~LinuxPlatformServices() override;

    // Runs the script as `/bin/sh -c <text> velmora <parameter>...`: each
    // parameter is one argument ($1, $2, ...), never part of the text.
    QString RunScript(int scriptId, const QVariantList& parameters) override;
    RevealOutcome RevealInFileManager(const QString& absolutePath) override;
    // Under Wayland (natively or through Xwayland) the text goes to the
    // session's clipboard through wl-copy; elsewhere, or when wl-copy cannot
    // set it, through Qt.
    void SetClipboardText(const QString& text) override;
    void KeepClipboardAfterExit() override;

private:
    // The Wayland clipboard, nullptr when the program does not run under
    // Wayland (decided on first use).
    WaylandClipboard* Wayland();
    void KeepOnWaylandClipboard(WaylandClipboard& wayland);

    ScriptSource source_;
    int timeoutMs_;
    bool waylandDecided_ = false;
    std::unique_ptr<WaylandClipboard> wayland_;
};

}  // namespace velmora::platform
