// Keeping the floating panel above the windows of other programs where Qt's
// stays-on-top hint does not reach. Under Wayland xdg-shell has no request
// for it. sway does not read the hint from X11 windows either: sway keeps
// floating windows above the tiled ones, so there the panel is made to
// float, as a rule for the window when it appears and at once for a window
// already there. KWin keeps a window above when a KWin script asks; the
// program's helper velmora-kwin loads one for the panel. Through Xwayland
// KWin and mutter read the hint themselves. GNOME under Wayland offers no
// way: README ("Where it runs") tells the user how.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWidget>

#include "platform/ScriptRunner.h"
#include "platform/WindowStacking.h"

namespace velmora::platform {

namespace {

constexpr int kSwaymsgTimeoutMs = 2000;

void FloatOnSway(const QWidget& panel) {
    const QString swaymsg = QStandardPaths::findExecutable(QStringLiteral("swaymsg"));
    if (swaymsg.isEmpty()) return;
    // Only the panel of this process: the program's dialogs float anyway.
    const QString criteria = QStringLiteral("[pid=%1 title=\"^%2$\"]")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(QRegularExpression::escape(panel.windowTitle()));
    for (const QString& command : {QStringLiteral("for_window %1 floating enable").arg(criteria),
                                   QStringLiteral("%1 floating enable").arg(criteria)}) {
        RunBounded(swaymsg, {QStringLiteral("--"), command}, kSwaymsgTimeoutMs);
    }
}

// KWin's script stays loaded and also keeps the panel above when it shows
// again; the helper answers within a few seconds, so it runs on its own
// while the panel starts.
void KeepAboveOnKWin(const QWidget& panel) {
    const QString helper = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("velmora-kwin"));
    if (!QFileInfo(helper).isExecutable()) return;
    QProcess::startDetached(
        helper,
        {QStringLiteral("keep-above"), QString::number(QCoreApplication::applicationPid()), panel.windowTitle()});
}

}  // namespace

void KeepPanelAboveOtherWindows(QWidget* panel) {
    if (panel == nullptr) return;
    const QString platformName = QGuiApplication::platformName();
    if (platformName != QLatin1String("wayland") && platformName != QLatin1String("xcb")) return;
    if (!qEnvironmentVariableIsEmpty("SWAYSOCK")) {
        FloatOnSway(*panel);
    } else if (platformName == QLatin1String("wayland")) {
        // The helper does nothing where KWin does not answer on the bus.
        KeepAboveOnKWin(*panel);
    }
}

}  // namespace velmora::platform
