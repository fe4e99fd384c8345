// Keeping the floating panel above the windows of other programs where Qt's
// stays-on-top hint does not reach. Under Wayland xdg-shell has no request
// for it, and sway does not read the hint from X11 windows either: sway
// keeps floating windows above the tiled ones, so there the panel is made to
// float, as a rule for the window when it appears and at once for a window
// already there. The other desktops are described in README ("Where it
// runs").
#include <QGuiApplication>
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

}  // namespace

void KeepPanelAboveOtherWindows(QWidget* panel) {
    if (panel == nullptr) return;
    const QString platformName = QGuiApplication::platformName();
    if (platformName != QLatin1String("wayland") && platformName != QLatin1String("xcb")) return;
    if (!qEnvironmentVariableIsEmpty("SWAYSOCK")) FloatOnSway(*panel);
}

}  // namespace velmora::platform
