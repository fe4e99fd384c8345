// The real services on macOS: the stored AppleScripts run with osascript,
// the Finder reveal through its two Apple events, the system beep.
#include "platform/QtPlatformServices.h"
#include "platform/ScriptRunner.h"
#include "platform/WindowStacking.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryFile>
#include <QWidget>

#import <AppKit/AppKit.h>
#include <CoreServices/CoreServices.h>

namespace velmora::platform {

namespace {

constexpr OSType FourCharCode(const char (&code)[5]) {
    return (static_cast<OSType>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<OSType>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<OSType>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<OSType>(static_cast<unsigned char>(code[3]));
}

// Sends one event of class "misc" with the file as its direct object to
// the application target; true when it was delivered.
bool SendFinderEvent(NSAppleEventDescriptor* target, AEEventID eventId, NSAppleEventDescriptor* file) {
    NSAppleEventDescriptor* event = [NSAppleEventDescriptor appleEventWithEventClass:FourCharCode("misc")
                                                                             eventID:eventId
                                                                    targetDescriptor:target
                                                                            returnID:kAutoGenerateReturnID
                                                                       transactionID:kAnyTransactionID];
    [event setParamDescriptor:file forKeyword:keyDirectObject];
    return AESendMessage([event aeDesc], nullptr, kAENoReply, kAEDefaultTimeout) == noErr;
}

// The application that a script's target names on macOS.
QString ApplicationName(ScriptTarget target) {
    switch (target) {
    case ScriptTarget::FileManager: return QStringLiteral("Finder");
    case ScriptTarget::WebBrowser: return QStringLiteral("Safari");
    case ScriptTarget::ThisProgram: return QCoreApplication::applicationName();
    }
    return {};
}

class MacPlatformServices final : public QtPlatformServices {
public:
    void Beep() override { NSBeep(); }

    // The script is written to a private temporary file and run as
    // `osascript <file> <application>`: the application's name reaches its
    // run handler in argv, never as script text.
    ScriptResult RunScript(StoredScript script, ScriptTarget target) override {
        const QString text =
            StoredScriptText(script == StoredScript::BringToFrontAndPaste ? QStringLiteral("BringToFrontAndPaste")
                                                                          : QStringLiteral("BringToFront"));
        if (text.isEmpty()) return {ScriptStatus::Failed, QStringLiteral("error: the stored script is missing")};
        QTemporaryFile file;
        file.setFileTemplate(QDir::tempPath() + QStringLiteral("/velmora-XXXXXX.applescript"));
        if (!file.open() || file.write(text.toUtf8()) < 0 || !file.flush())
            return {ScriptStatus::Failed, QStringLiteral("error: cannot write the script")};
        const QString osascript = QStringLiteral("/usr/bin/osascript");
        const QStringList arguments{file.fileName(), ApplicationName(target)};
        return ScriptResultOf(RunBounded(osascript, arguments, kScriptTimeoutMs), osascript);
    }

    // "misc"/"mvis" then "misc"/"slct" to the Finder (creator "MACS").
    RevealOutcome RevealInFileManager(const QString& absolutePath) override {
        @autoreleasepool {
            NSURL* url = [NSURL fileURLWithPath:absolutePath.toNSString()];
            NSAppleEventDescriptor* file = [NSAppleEventDescriptor descriptorWithFileURL:url];
            const OSType finder = FourCharCode("MACS");
            NSAppleEventDescriptor* target = [NSAppleEventDescriptor descriptorWithDescriptorType:typeApplSignature
                                                                                            bytes:&finder
                                                                                           length:sizeof finder];
            if (!SendFinderEvent(target, FourCharCode("mvis"), file)) return RevealOutcome::FirstSendFailed;
            if (!SendFinderEvent(target, FourCharCode("slct"), file)) return RevealOutcome::SecondSendFailed;
            return RevealOutcome::Shown;
        }
    }

    // The pasteboard belongs to the system and outlives the program.
    void KeepClipboardAfterExit() override {}
};

}  // namespace

// Qt takes a window's level from its transient parent only when it makes the
// native window; the panel floats at the modal-panel level, so a window made
// before it got its transient parent would stay below it.
void RaiseToPanelLevel(QWidget* window, QWidget* panel) {
    @autoreleasepool {
        NSWindow* own = [reinterpret_cast<NSView*>(window->winId()) window];
        NSWindow* above = [reinterpret_cast<NSView*>(panel->winId()) window];
        if (own == nil || above == nil) return;
        if ([own level] < [above level]) [own setLevel:[above level]];
    }
}

std::unique_ptr<PlatformServices> CreateNativeServices() { return std::make_unique<MacPlatformServices>(); }

}  // namespace velmora::platform
