#include "platform/PlatformServices.h"

namespace velmora::platform {

// Nothing to prepare where the desktop system has no session bus to launch.
void PrepareProcess() {}

}  // namespace velmora::platform
