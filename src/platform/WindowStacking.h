// The program's own windows in front of its floating panel. The panel is
// kept above the windows of every application; a window that belongs to it
// (the panel as its transient parent) is stacked above it by the X11 window
// managers, by Windows (an owned window stays above its owner) and by macOS
// (a window takes at least the level of the window it belongs to).
#pragma once

class QWidget;

namespace velmora::platform {

// The floating panel: the program's shown top-level window that is kept
// above every window; nullptr while none is shown.
QWidget* FloatingPanel();

// The window that a new dialog of the program (message box, update offer,
// open-file dialog) belongs to: the floating panel while it shows, else the
// modal window in front, else the active window, else none.
QWidget* DialogParent();

// Makes one of the program's top-level windows show in front of the
// floating panel; called as the window is shown. A window without a parent
// widget gets the panel as its transient parent.
void KeepInFrontOfPanel(QWidget* window);

// What the desktop needs beyond the panel's stays-on-top hint to keep it
// above the windows of other programs; called once the panel is shown. On
// sway (natively and through Xwayland) the panel is made to float; elsewhere
// the hint is all there is.
void KeepPanelAboveOtherWindows(QWidget* panel);

// The system's own part of KeepInFrontOfPanel, once both native windows
// exist: on macOS the window's level is raised to the panel's; elsewhere the
// transient parent is all it takes.
void RaiseToPanelLevel(QWidget* window, QWidget* panel);

}  // namespace velmora::platform
