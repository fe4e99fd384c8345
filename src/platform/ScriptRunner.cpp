#include "platform/ScriptRunner.h"

#include <QFile>
#include <QMetaType>

#include "platform/PlatformServices.h"

// Resources live in a static library: their initialiser must be pulled in by
// name, from the global namespace.
static void InitPlatformScripts() { Q_INIT_RESOURCE(platform_scripts); }

namespace velmora::platform {

QString StoredScriptName(int scriptId) {
    switch (scriptId) {
    case kScriptRevealApplToFront: return QStringLiteral("RevealApplToFront");
    case kScriptRevealApplToFrontAndPasteClipboard: return QStringLiteral("RevealApplToFrontAndPasteClipboard");
    default: return {};
    }
}

QString StoredScriptText(int scriptId) {
    static const bool initialised = [] {
        InitPlatformScripts();
        return true;
    }();
    (void)initialised;
    if (StoredScriptName(scriptId).isEmpty()) return {};
    QFile file(QStringLiteral(":/velmora/scripts/%1").arg(scriptId));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

QStringList ScriptParameterTexts(const QVariantList& parameters) {
    QStringList texts;
    texts.reserve(parameters.size());
    for (const QVariant& value : parameters) {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong: texts << QString::number(value.toLongLong()); break;
        case QMetaType::ULongLong: texts << QString::number(value.toULongLong()); break;
        default: texts << value.toString(); break;
        }
    }
    return texts;
}

QString ScriptResultText(const ProcessResult& result, const QString& program) {
    if (!result.started) return QStringLiteral("error: cannot run %1").arg(program);
    if (result.timedOut) return QStringLiteral("error: the script did not end in time");
    return QString::fromUtf8(result.output).trimmed();
}

}  // namespace velmora::platform
