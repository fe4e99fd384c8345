#include "platform/ClipboardKeeper.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

namespace velmora::platform {

KeeperPlan ChooseClipboardKeeper(const QString& platformName,
                                 bool managerRuns,
                                 const std::function<QString(const QString&)>& findExecutable,
                                 const QString& ownKeeper) {
    KeeperPlan plan;
    if (platformName != QLatin1String("xcb")) return plan;
    if (managerRuns) {
        plan.how = ClipboardHandOver::Manager;
        return plan;
    }
    const QString xclip = findExecutable(QStringLiteral("xclip"));
    if (!xclip.isEmpty()) {
        plan.how = ClipboardHandOver::Keeper;
        plan.program = xclip;
        plan.arguments = QStringList{QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-in")};
        return plan;
    }
    if (ownKeeper.isEmpty()) return plan;
    plan.how = ClipboardHandOver::Keeper;
    plan.program = ownKeeper;
    return plan;
}

qint64 StartKeeper(const KeeperPlan& plan, const QString& text) {
    if (plan.how != ClipboardHandOver::Keeper || plan.program.isEmpty()) return 0;
    // The text goes through a private temporary file that becomes the
    // keeper's standard input; the file is removed once the keeper holds it
    // open.
    QTemporaryFile input;
    if (!input.open()) return 0;
    const QByteArray bytes = text.toUtf8();
    if (input.write(bytes) != bytes.size() || !input.flush()) return 0;

    QProcess keeper;
    keeper.setProgram(plan.program);
    keeper.setArguments(plan.arguments);
    keeper.setStandardInputFile(input.fileName());
    keeper.setStandardOutputFile(QProcess::nullDevice());
    keeper.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!keeper.startDetached(&pid)) return 0;
    return pid;
}

QString OwnKeeperPath() {
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/velmora-clipboard-keeper");
    if (QFileInfo(beside).isExecutable()) return beside;
    // Set by the build: where it built the keeper (empty where it builds none).
    const QString built = QString::fromUtf8(VELMORA_KEEPER_BUILD_PATH);
    if (!built.isEmpty() && QFileInfo(built).isExecutable()) return built;
    return {};
}

}  // namespace velmora::platform
