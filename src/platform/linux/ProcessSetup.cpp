#include "platform/PlatformServices.h"

#include <cstdlib>

namespace velmora::platform {

void PrepareProcess() {
    // Qt's accessibility bridge asks for the session bus as the first window
    // is built. When the session names no bus, libdbus would then launch one
    // of its own (dbus-launch --autolaunch) at every start of the program:
    // say there is none. A session that has a bus keeps it, for the
    // accessibility bridge and the reveal in the file manager.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || *address == '\0') ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

}  // namespace velmora::platform
