#include "platform/ScriptRunner.h"

#include <QFile>

// Resources live in a static library: their initialiser must be pulled in by
// name, from the global namespace.
static void InitPlatformScripts() { Q_INIT_RESOURCE(platform_scripts); }

namespace velmora::platform {

QString StoredScriptText(const QString& name) {
    static const bool initialised = [] {
        InitPlatformScripts();
        return true;
    }();
    (void)initialised;
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) return {};
    QFile file(QStringLiteral(":/velmora/scripts/") + name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

QString ScriptTargetName(ScriptTarget target) {
    switch (target) {
    case ScriptTarget::FileManager: return QStringLiteral("file-manager");
    case ScriptTarget::WebBrowser: return QStringLiteral("web-browser");
    case ScriptTarget::ThisProgram: return QStringLiteral("this-program");
    }
    return {};
}

ScriptResult ScriptResultOf(const ProcessResult& result, const QString& program) {
    if (!result.started) return {ScriptStatus::Failed, QStringLiteral("error: cannot run %1").arg(program)};
    if (result.timedOut) return {ScriptStatus::Failed, QStringLiteral("error: the script did not end in time")};
    const QString text = QString::fromUtf8(result.output).trimmed();
    if (text.compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0) return {ScriptStatus::Done, text};
    if (text.startsWith(QLatin1String(kNotOnThisDesktop), Qt::CaseInsensitive))
        return {ScriptStatus::NotOnThisDesktop, text};
    return {ScriptStatus::Failed, text};
}

}  // namespace velmora::platform
