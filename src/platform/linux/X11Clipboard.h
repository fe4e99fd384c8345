// What the X server says about the clipboard's future.
#pragma once

namespace velmora::platform {

// True when a clipboard manager runs (the CLIPBOARD_MANAGER selection has an
// owner): Qt then hands the clipboard over to it when the program ends.
// False when the program does not run on X11.
bool X11ClipboardManagerPresent();

}  // namespace velmora::platform
