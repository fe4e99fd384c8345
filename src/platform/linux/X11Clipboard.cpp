/*
 * Asks the X server, over the connection Qt already holds, whether some client owns the
 * CLIPBOARD_MANAGER selection; any failure along the way counts as no.
 */
#include "platform/linux/X11Clipboard.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace velmora::platform {

bool X11ClipboardManagerPresent() {
    // Null without an application object or when Qt's platform is not X11, so the answer is then
    // false.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) return false;
    xcb_connection_t* connection = x11->connection();

    static constexpr char kName[] = "CLIPBOARD_MANAGER";
    // The 1 is only_if_exists: the server looks the name up without creating it, and gives
    // XCB_ATOM_NONE for an unknown one. xcb replies are malloc'ed and freed by the caller, hence
    // the atom is copied out first.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(kName)), kName), nullptr);
    if (atom == nullptr) return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE) return false;  // never interned: nobody owns it

    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (owner == nullptr) return false;
    const bool present = owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return present;
}

}  // namespace velmora::platform
