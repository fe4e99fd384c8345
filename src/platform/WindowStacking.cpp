#include "platform/WindowStacking.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace velmora::platform {

QWidget* FloatingPanel() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return widget;
    }
    return nullptr;
}

QWidget* DialogParent() {
    if (QWidget* panel = FloatingPanel()) return panel;
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

void KeepInFrontOfPanel(QWidget* window) {
    QWidget* panel = FloatingPanel();
    if (window == nullptr || panel == nullptr || window == panel || !window->isWindow()) return;
    // Both native windows must exist for either to name the other.
    window->winId();
    panel->winId();
    QWindow* handle = window->windowHandle();
    if (window->parentWidget() == nullptr && handle != nullptr && handle->transientParent() != panel->windowHandle()) {
        handle->setTransientParent(panel->windowHandle());
    }
    RaiseToPanelLevel(window, panel);
    // Without a window manager an X11 window keeps its place in the stack
    // when it is mapped again: it goes to the top now.
    window->raise();
}

#if !defined(Q_OS_MACOS)
void RaiseToPanelLevel(QWidget* /*window*/, QWidget* /*panel*/) {}
#else
// The panel's floating level keeps it above every application's windows.
void KeepPanelAboveOtherWindows(QWidget* /*panel*/) {}
#endif

}  // namespace velmora::platform
