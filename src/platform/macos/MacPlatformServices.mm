// The real services on macOS: the stored AppleScripts run with osascript,
// the Finder reveal through its two Apple events, the system beep.
#include "platform/QtPlatformServices.h"
#include "platform/ScriptRunner.h"
#include "platform/WindowStacking.h"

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

class MacPlatformServices final : public QtPlatformServices {
public:
    void Beep() override { NSBeep(); }

    // The script is written to a private temporary file and run as
    // `osascript <file> <parameter>...`: the parameters reach its run
    // handler as the list argv, never as script text.
    QString RunScript(int scriptId, const QVariantList& parameters) override {
        const QString text = StoredScriptText(scriptId);
        if (text.isEmpty()) return QStringLiteral("error: no script %1").arg(scriptId);
        QTemporaryFile script;
        script.setFileTemplate(QDir::tempPath() + QStringLiteral("/velmora-XXXXXX.applescript"));
        if (!script.open() || script.write(text.toUtf8()) < 0 || !script.flush())
            return QStringLiteral("error: cannot write the script");
        const QString osascript = QStringLiteral("/usr/bin/osascript");
        QStringList arguments{script.fileName()};
        arguments += ScriptParameterTexts(parameters);
        return ScriptResultText(RunBounded(osascript, arguments, kScriptTimeoutMs), osascript);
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
