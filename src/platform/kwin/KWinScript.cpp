/*
 * Runs JavaScript inside KWin and sends key presses to it, over two unrelated channels. RunScript
 * goes over the session bus: it writes the script to a temporary file, has KWin load and start it,
 * and waits in a nested event loop until the script calls back into ScriptAnswer or the time is
 * up. FakeKeyboard goes over a Wayland connection of its own: the constructor looks for the
 * protocol, Key queues events and Flush sends them.
 */
#include "platform/kwin/KWinScript.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryFile>
#include <QTimer>

#include <cstring>

#include <wayland-client.h>

#include "fake-input-client-protocol.h"

namespace velmora::kwin {

namespace {

// Bounds each blocking call and, separately, the wait for the answer, so a RunScript with slow
// replies can take several times as long.
constexpr int kReplyTimeoutMs = 3000;

const QString kKWin = QStringLiteral("org.kde.KWin");
const QString kScripting = QStringLiteral("org.kde.kwin.Scripting");
const QString kReplyPath = QStringLiteral("/Velmora");
const QString kReplyInterface = QStringLiteral("org.velmora.KWinScript");

// Receives the script's one call, Answer(text), on this process's own name.
class ScriptAnswer final : public QDBusVirtualObject {
public:
    std::optional<QString> text;
    QEventLoop loop;

    QString introspect(const QString& /*path*/) const override {
        return QStringLiteral(
                   "<interface name=\"%1\"><method name=\"Answer\"><arg type=\"s\" direction=\"in\"/>"
                   "</method></interface>")
            .arg(kReplyInterface);
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Returning false leaves any other call to QtDBus. An Answer without arguments still
        // counts as an answer, with an empty text, which differs from the nullopt of no answer.
        if (message.member() != QLatin1String("Answer")) return false;
        text = message.arguments().isEmpty() ? QString() : message.arguments().first().toString();
        connection.send(message.createReply());
        loop.quit();
        return true;
    }
};

QDBusMessage Scripting(const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(kKWin, QStringLiteral("/Scripting"), kScripting, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, kReplyTimeoutMs);
}

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    // data is the address of FakeKeyboard's input_, so the assignment below fills that member
    // directly; it stays null when no suitable global is announced.
    auto*& input = *static_cast<org_kde_kwin_fake_input**>(data);
    // Keys came with the protocol's fourth version.
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
        input = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
    }
}

void OnGlobalRemove(void* /*data*/, wl_registry* /*registry*/, uint32_t /*name*/) {}

}  // namespace

QString Literal(const QString& text) {
    // JSON does the escaping: the text becomes a one-element array and its two brackets are cut
    // off, so a"b goes through ["a\"b"] to "a\"b", quotes included.
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

std::optional<QString> RunScript(const QString& body, const QString& pluginName, bool unload) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr || !bus.interface()->isServiceRegistered(kKWin).value())
        return std::nullopt;
    ScriptAnswer answer;
    if (!bus.registerVirtualObject(kReplyPath, &answer)) return std::nullopt;

    const QString preamble =
        QStringLiteral("function velmoraAnswer(text) { callDBus(%1, %2, %3, \"Answer\", String(text)); }\n")
            .arg(Literal(bus.baseService()), Literal(kReplyPath), Literal(kReplyInterface));
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/velmora-kwin-XXXXXX.js"));
    if (!file.open()) return std::nullopt;
    file.write((preamble + body).toUtf8());
    // KWin opens the file by its name, so the text must have left this process's buffer before
    // loadScript; the file is removed when it goes out of scope.
    file.flush();

    // A script that an earlier run left loaded under this name has to go first; when there is
    // none, the ignored reply does no harm.
    Scripting(QStringLiteral("unloadScript"), {pluginName});
    const QDBusReply<int> id = Scripting(QStringLiteral("loadScript"), {file.fileName(), pluginName});
    if (id.isValid() && id.value() >= 0) {
        // KWin runs the scripts it has loaded and not yet started.
        Scripting(QStringLiteral("start"), {});
        QTimer::singleShot(kReplyTimeoutMs, &answer.loop, &QEventLoop::quit);
        // A quit() that comes before exec() is lost, so an answer already received must skip the
        // loop.
        if (!answer.text) answer.loop.exec();
        if (unload) Scripting(QStringLiteral("unloadScript"), {pluginName});
    }
    bus.unregisterObject(kReplyPath);
    return answer.text;
}

FakeKeyboard::FakeKeyboard() : display_(wl_display_connect(nullptr)) {
    if (display_ == nullptr) return;
    static const wl_registry_listener listener{OnGlobal, OnGlobalRemove};
    wl_registry* registry = wl_display_get_registry(display_);
    wl_registry_add_listener(registry, &listener, &input_);
    // The round trip lets OnGlobal run for the globals present now; only after it does input_ tell
    // whether the protocol is offered.
    wl_display_roundtrip(display_);
    wl_registry_destroy(registry);
    if (input_ != nullptr) {
        org_kde_kwin_fake_input_authenticate(input_, "Velmora", "pastes the caption into the web browser");
    }
}

FakeKeyboard::~FakeKeyboard() {
    if (input_ != nullptr) {
        org_kde_kwin_fake_input_destroy(input_);
        // Disconnecting does not send what is still queued, so this round trip delivers the
        // destroy request first.
        wl_display_roundtrip(display_);
    }
    if (display_ != nullptr) wl_display_disconnect(display_);
}

void FakeKeyboard::Key(std::uint32_t code, bool pressed) {
    if (input_ != nullptr) org_kde_kwin_fake_input_keyboard_key(input_, code, pressed ? 1U : 0U);
}

// Key only queues its requests; the round trip sends them and returns once the compositor has
// handled them, or a negative number when the connection failed.
bool FakeKeyboard::Flush() { return input_ != nullptr && wl_display_roundtrip(display_) >= 0; }

}  // namespace velmora::kwin
