// The real services on Windows: the stored PowerShell scripts, File
// Explorer's /select for the reveal.
#include "platform/QtPlatformServices.h"
#include "platform/ScriptRunner.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryFile>

namespace velmora::platform {

namespace {

class WindowsPlatformServices final : public QtPlatformServices {
public:
    // Run as `powershell -File <script> <parameter>...`: one argument each.
    QString RunScript(int scriptId, const QVariantList& parameters) override {
        const QString text = StoredScriptText(scriptId);
        if (text.isEmpty()) return QStringLiteral("error: no script %1").arg(scriptId);
        QTemporaryFile script;
        script.setFileTemplate(QDir::tempPath() + QStringLiteral("/velmora-XXXXXX.ps1"));
        if (!script.open() || script.write(text.toUtf8()) < 0 || !script.flush())
            return QStringLiteral("error: cannot write the script");
        script.close();
        const QString powershell = QStringLiteral("powershell.exe");
        QStringList arguments{QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"),
                              QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"),
                              QStringLiteral("-File"), QDir::toNativeSeparators(script.fileName())};
        arguments += ScriptParameterTexts(parameters);
        return ScriptResultText(RunBounded(powershell, arguments, kScriptTimeoutMs), powershell);
    }

    // Explorer selects the file in a new window; it gives no answer, so the
    // second step cannot fail once it started.
    RevealOutcome RevealInFileManager(const QString& absolutePath) override {
        QProcess explorer;
        explorer.setProgram(QStringLiteral("explorer.exe"));
        explorer.setNativeArguments(QStringLiteral("/select,\"%1\"").arg(QDir::toNativeSeparators(absolutePath)));
        return explorer.startDetached() ? RevealOutcome::Shown : RevealOutcome::FirstSendFailed;
    }

    // Qt renders the clipboard's data for the system when the program ends.
    void KeepClipboardAfterExit() override {}
};

}  // namespace

std::unique_ptr<PlatformServices> CreateNativeServices() {
    return std::make_unique<WindowsPlatformServices>();
}

}  // namespace velmora::platform
