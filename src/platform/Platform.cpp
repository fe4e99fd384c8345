#include "platform/PlatformServices.h"
#include "platform/QtPlatformServices.h"

namespace velmora::platform {

namespace {

// Everything runs on the user-interface thread, so a plain holder serves.
std::unique_ptr<PlatformServices>& Current() {
    static std::unique_ptr<PlatformServices> services;
    return services;
}

}  // namespace

PlatformServices& Platform() {
    auto& services = Current();
    if (!services) services = CreateNativeServices();
    return *services;
}

void SetPlatform(std::unique_ptr<PlatformServices> services) {
    // nullptr: the real services are made again on the next Platform().
    Current() = std::move(services);
}

}  // namespace velmora::platform
