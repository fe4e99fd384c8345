#include "platform/linux/LinuxPlatformServices.h"

#include <QGuiApplication>
#include <QStandardPaths>

#include <utility>

#include "platform/ClipboardKeeper.h"
#include "platform/linux/FileManagerReveal.h"
#include "platform/linux/X11Clipboard.h"

namespace velmora::platform {

std::unique_ptr<PlatformServices> CreateNativeServices() {
    return std::make_unique<LinuxPlatformServices>();
}

LinuxPlatformServices::LinuxPlatformServices(ScriptSource source, int timeoutMs)
    : source_(std::move(source)), timeoutMs_(timeoutMs) {}

QString LinuxPlatformServices::RunScript(int scriptId, const QVariantList& parameters) {
    const QString text = source_ ? source_(scriptId) : QString();
    if (text.isEmpty()) return QStringLiteral("error: no script %1").arg(scriptId);
    const QString shell = QStringLiteral("/bin/sh");
    QStringList arguments{QStringLiteral("-c"), text, QStringLiteral("velmora")};
    arguments += ScriptParameterTexts(parameters);
    return ScriptResultText(RunBounded(shell, arguments, timeoutMs_), shell);
}

RevealOutcome LinuxPlatformServices::RevealInFileManager(const QString& absolutePath) {
    return RevealWithFileManager(absolutePath);
}

void LinuxPlatformServices::KeepClipboardAfterExit() {
    const QString text = ClipboardText();
    if (text.isEmpty()) return;
    const QString platformName = QGuiApplication::platformName();
    const bool managerRuns = platformName == QLatin1String("xcb") && X11ClipboardManagerPresent();
    const KeeperPlan plan = ChooseClipboardKeeper(
        platformName, managerRuns, !qEnvironmentVariableIsEmpty("DISPLAY"),
        [](const QString& tool) { return QStandardPaths::findExecutable(tool); }, OwnKeeperPath());
    if (plan.how == ClipboardHandOver::Keeper) StartKeeper(plan, text);
}

}  // namespace velmora::platform
