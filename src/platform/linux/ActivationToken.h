// The token with which a program that the user just used hands the focus on
// to the program it asks to show something (the file manager of a reveal):
// the startup id of freedesktop interfaces such as FileManager1's ShowItems.
#pragma once

#include <QString>

class QWindow;

namespace velmora::platform {

// Under Wayland an xdg-activation token that the compositor makes for the
// window and the user's latest input in it; on X11 (Xwayland included) a
// startup id that carries the time of that input ("..._TIME<time>"). Empty
// when there is no window, or the display server makes none.
QString ActivationToken(QWindow* window);

}  // namespace velmora::platform
