#include "platform/ClipboardKeeper.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

namespace velmora::platform {

namespace {

bool IsWayland(const QString& platformName) { return platformName.startsWith(QLatin1String("wayland")); }

}  // namespace

KeeperPlan ChooseClipboardKeeper(const QString& platformName,
                                 bool managerRuns,
                                 bool x11Display,
                                 const std::function<QString(const QString&)>& findExecutable,
                                 const QString& ownKeeper) {
    KeeperPlan plan;
    const bool x11 = platformName == QLatin1String("xcb");
    if (!x11 && !IsWayland(platformName)) return plan;
    if (x11 && managerRuns) {
        plan.how = ClipboardHandOver::Manager;
        return plan;
    }
    const QString tool = findExecutable(x11 ? QStringLiteral("xclip") : QStringLiteral("wl-copy"));
    if (!tool.isEmpty()) {
        plan.how = ClipboardHandOver::Keeper;
        plan.program = tool;
        if (x11)
            plan.arguments =
                QStringList{QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-in")};
        return plan;
    }
    if (ownKeeper.isEmpty()) return plan;
    if (IsWayland(platformName)) {
        // A program without a focused window may not set the Wayland
        // clipboard; through XWayland the compositor carries it across.
        if (!x11Display) return plan;
        plan.environment << QStringLiteral("QT_QPA_PLATFORM=xcb");
    }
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
    if (!plan.environment.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& entry : plan.environment) {
            const qsizetype equals = entry.indexOf(QLatin1Char('='));
            if (equals > 0) environment.insert(entry.left(equals), entry.mid(equals + 1));
        }
        keeper.setProcessEnvironment(environment);
    }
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
