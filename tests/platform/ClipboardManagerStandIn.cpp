// velmora_clipboard_manager_standin: owns the CLIPBOARD_MANAGER selection of
// the X display, as a clipboard manager does, prints "ready" and keeps it
// until its standard input ends.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Claims the selection for an input-only window that is never mapped, then blocks on standard
// input. The atom has to be interned before ownership can be set, and xcb queues requests, so the
// flush sends them before "ready" is printed.
int main() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection,
                      XCB_COPY_FROM_PARENT,
                      window,
                      screen->root,
                      0,
                      0,
                      1,
                      1,
                      0,
                      XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual,
                      0,
                      nullptr);
    static constexpr char kName[] = "CLIPBOARD_MANAGER";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(kName)), kName), nullptr);
    if (atom == nullptr) return 1;
    xcb_set_selection_owner(connection, window, atom->atom, XCB_CURRENT_TIME);
    std::free(atom);
    xcb_flush(connection);
    std::printf("ready\n");
    // Output to a pipe is buffered, so without this a parent waiting for the line would not get
    // it.
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    // Closing the connection destroys the window, and the selection is left without an owner.
    xcb_disconnect(connection);
    return 0;
}
