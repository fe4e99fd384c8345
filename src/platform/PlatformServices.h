// The platform layer: what the windows ask of the desktop system, behind one
// small interface so that tests can record what was asked of it. The real
// services for each system live in their own files (linux/, macos/).
#pragma once

#include <QString>
#include <QUrl>

#include <memory>

namespace velmora::platform {

// The stored scripts of the program.
enum class StoredScript {
    BringToFront,          // brings the target's window to the front
    BringToFrontAndPaste,  // the same, then pastes the clipboard into it
};

// What a stored script brings to the front.
enum class ScriptTarget {
    FileManager,  // the desktop's file manager
    WebBrowser,   // the user's default web browser
    ThisProgram,  // the program itself
};

// How a stored script's run ended.
enum class ScriptStatus {
    Done,              // the window came to the front (and the paste was sent)
    NotOnThisDesktop,  // the desktop lets no program do it
    Failed,            // it could have been done, but was not (no window, no tool, ...)
};

struct ScriptResult {
    ScriptStatus status = ScriptStatus::Failed;
    QString text;  // the script's own words: "ok", or what stood in the way
};

enum class RevealOutcome {
    Shown,             // both steps done
    FirstSendFailed,   // the file manager could not be asked at all
    SecondSendFailed,  // it was asked, but did not select the file
};

class PlatformServices {
public:
    virtual ~PlatformServices() = default;

    // The system alert sound.
    virtual void Beep() = 0;
    // The Command key's state at this moment (Ctrl on Linux and Windows).
    virtual bool CommandKeyDown() = 0;
    // Runs a stored script for its target and says how it ended.
    virtual ScriptResult RunScript(StoredScript script, ScriptTarget target) = 0;
    // Shows the file in the platform's file manager.
    virtual RevealOutcome RevealInFileManager(const QString& absolutePath) = 0;
    // A message box with one text and an OK button.
    virtual void ShowMessage(const QString& text) = 0;
    // The update offer: a caution dialog with "Update" and "No"; true for "Update".
    virtual bool AskToUpdate(const QString& message, const QString& explanation) = 0;
    // Opens an address in the user's web browser.
    virtual void OpenUrl(const QUrl& url) = 0;
    // The clipboard's text.
    virtual void SetClipboardText(const QString& text) = 0;
    virtual QString ClipboardText() = 0;
    // Called just before the program quits after a cut: the clipboard must
    // outlive the program (handed to a clipboard manager or a keeper process;
    // under Wayland wl-copy keeps each caption from the start, as long as
    // nobody copied since). Returns once a keeper has taken the clipboard
    // over (bounded).
    virtual void KeepClipboardAfterExit() = 0;
    // Called just before the program quits when it wrote the clipboard but
    // the toolkit no longer owns it (somebody copied since, or, under
    // Wayland, wl-copy serves the caption): nothing the program began may
    // take the clipboard after the program has gone (under Wayland a copy
    // still on its way is ended, unless nobody copied since: it is then
    // waited for, bounded).
    virtual void LetGoOfClipboard() {}
};

// Called once by the program's entry, before the application object exists:
// sets up the process for the desktop system (on Linux: no session bus is
// started on the program's behalf when the session has none).
void PrepareProcess();

// The services in use: the real ones for this system unless a test set others.
PlatformServices& Platform();
// Replaces the services (tests); nullptr restores the real ones.
void SetPlatform(std::unique_ptr<PlatformServices> services);

}  // namespace velmora::platform
