/*
 * Makes the token that lets another program take the focus, in the form the running display server
 * understands. ActivationToken picks the way by Qt's platform name. Under Wayland it asks the
 * compositor through Qt's own connection and blocks for a few round trips, while the listeners
 * fill an Activation on the stack; on X11 it only formats a string. An empty result means that no
 * token could be had.
 */
#include "platform/linux/ActivationToken.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <cstring>
#include <string>

#include <wayland-client.h>

#include "xdg-activation-v1-client-protocol.h"

namespace velmora::platform {

namespace {

// The compositor answers a committed token request with one event.
constexpr int kMostRoundTrips = 3;

// Filled by the listeners while WaylandToken dispatches its queue; token stays empty unless the
// compositor answers.
struct Activation {
    xdg_activation_v1* manager = nullptr;
    std::string token;
    bool done = false;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t /*version*/) {
    auto* activation = static_cast<Activation*>(data);
    if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0 && activation->manager == nullptr) {
        activation->manager =
            static_cast<xdg_activation_v1*>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
    }
}

void OnGlobalRemove(void* /*data*/, wl_registry* /*registry*/, uint32_t /*name*/) {}

void OnTokenDone(void* data, xdg_activation_token_v1* /*token*/, const char* token) {
    auto* activation = static_cast<Activation*>(data);
    // The event's string is valid only during this callback, so it is copied.
    activation->token = token;
    activation->done = true;
}

// Qt's own connection to the compositor, with an event queue of this
// function's, so that nothing of Qt's is dispatched here.
QString WaylandToken(QPlatformNativeInterface& native, QWindow& window) {
    // Display, surface and seat belong to Qt and are only borrowed, so none of them is destroyed
    // here.
    auto* display = static_cast<wl_display*>(native.nativeResourceForIntegration("wl_display"));
    auto* surface = static_cast<wl_surface*>(native.nativeResourceForWindow("surface", &window));
    if (display == nullptr || surface == nullptr) return {};
    auto* seat = static_cast<wl_seat*>(native.nativeResourceForIntegration("wl_seat"));
    // Qt hands the serial over as a pointer's value, not as an address to read from.
    const auto serial =
        static_cast<uint32_t>(reinterpret_cast<quintptr>(native.nativeResourceForIntegration("serial")));

    wl_event_queue* queue = wl_display_create_queue(display);
    // Objects made through the wrapper are on the private queue from their creation. Setting the
    // queue on the registry afterwards would leave a moment in which its events could land on Qt's
    // queue.
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
    Activation activation;
    static const wl_registry_listener registryListener{OnGlobal, OnGlobalRemove};
    wl_registry* registry = wl_display_get_registry(wrapped);
    wl_registry_add_listener(registry, &registryListener, &activation);
    wl_display_roundtrip_queue(display, queue);
    if (activation.manager != nullptr) {
        static const xdg_activation_token_v1_listener tokenListener{OnTokenDone};
        xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(activation.manager);
        xdg_activation_token_v1_add_listener(token, &tokenListener, &activation);
        // Serial 0 is taken as no input yet; the request then goes out without one, and the
        // compositor decides what such a token is worth.
        if (seat != nullptr && serial != 0) xdg_activation_token_v1_set_serial(token, serial, seat);
        xdg_activation_token_v1_set_surface(token, surface);
        const QByteArray appId = QGuiApplication::desktopFileName().toUtf8();
        if (!appId.isEmpty()) xdg_activation_token_v1_set_app_id(token, appId.constData());
        xdg_activation_token_v1_commit(token);
        // Ends as soon as OnTokenDone has run. After a failed connection or the last trip the
        // token is still empty, and the caller gets an empty string.
        for (int trip = 0; trip < kMostRoundTrips && !activation.done; ++trip) {
            if (wl_display_roundtrip_queue(display, queue) < 0) break;
        }
        xdg_activation_token_v1_destroy(token);
        xdg_activation_v1_destroy(activation.manager);
    }
    // The objects on the queue have to go before the queue itself.
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapped);
    wl_event_queue_destroy(queue);
    return QString::fromStdString(activation.token);
}

// The X11 form: any name, then the server time of the user's latest input.
QString X11StartupId(QPlatformNativeInterface& native, QWindow& window) {
    const auto time = reinterpret_cast<quintptr>(native.nativeResourceForScreen("appusertime", window.screen()));
    // The time also comes as a pointer's value, and 0 yields no id. Process 1234 with time 567890
    // gives "velmora-1234_TIME567890".
    if (time == 0) return {};
    return QStringLiteral("velmora-%1_TIME%2").arg(QCoreApplication::applicationPid()).arg(time);
}

}  // namespace

QString ActivationToken(QWindow* window) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    // A window without a platform handle has not been created natively yet, so there is no surface
    // or screen time to ask for.
    if (window == nullptr || native == nullptr || window->handle() == nullptr) return {};
    const QString platformName = QGuiApplication::platformName();
    if (platformName == QLatin1String("wayland")) return WaylandToken(*native, *window);
    if (platformName == QLatin1String("xcb")) return X11StartupId(*native, *window);
    return {};
}

}  // namespace velmora::platform
