// velmora-kwin: what the program asks of KWin under Wayland.
//
//   velmora-kwin activate NAME...       brings to the front a window of the
//                                       first NAME that has one: its desktop
//                                       file name, its class or its resource
//                                       name, letters in either case
//   velmora-kwin activate-process PID   brings that process's topmost window
//                                       to the front
//   velmora-kwin keep-above PID TITLE   keeps the windows of that process
//                                       with that title above the others,
//                                       those shown and those to come
//   velmora-kwin paste                  types Ctrl+V on the focused window
//
// The first three run a KWin script; the paste goes through KWin's fake
// input (see KWinScript.h).
// Exit status: 0 done, 1 no such window, 2 KWin does not offer it here.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <cstdio>

#include <linux/input-event-codes.h>

#include "platform/kwin/KWinScript.h"

namespace {

constexpr int kDone = 0;
constexpr int kNoWindow = 1;
constexpr int kNotOffered = 2;

// What the script's answer, "done" or "none", tells the caller.
int StatusOf(const std::optional<QString>& answer) {
    if (!answer) return kNotOffered;
    return *answer == QLatin1String("done") ? kDone : kNoWindow;
}

int Activate(const QStringList& names) {
    QJsonArray wanted;
    for (const QString& name : names) wanted.append(name.toLower());
    const QString body = QStringLiteral(R"(
var wanted = %1;
// KWin may give a window's class and resource name as byte arrays.
function text(value) {
    if (typeof value === "string") return value;
    try {
        return String.fromCharCode.apply(null, new Uint8Array(value));
    } catch (e) {
        return String(value);
    }
}
var clients = workspace.clientList();
var chosen = null;
for (var n = 0; n < wanted.length && chosen === null; ++n) {
    for (var i = 0; i < clients.length; ++i) {
        var c = clients[i];
        var ids = [text(c.desktopFileName), text(c.resourceClass), text(c.resourceName)];
        if (c.normalWindow && ids.some(function (id) { return id.toLowerCase() === wanted[n]; })) {
            chosen = c;
            break;
        }
    }
}
// An X11 window takes the focus a moment later, once Xwayland has it.
if (chosen !== null) workspace.activeClient = chosen;
velmoraAnswer(chosen !== null ? "done" : "none");
)")
                             .arg(QString::fromUtf8(QJsonDocument(wanted).toJson(QJsonDocument::Compact)));
    return StatusOf(velmora::kwin::RunScript(body, QStringLiteral("velmora-activate"), true));
}

// A process id as a JavaScript number; empty when it is none.
QString ProcessId(const QString& pid) {
    bool number = false;
    const qlonglong value = pid.toLongLong(&number);
    return number && value > 0 ? QString::number(value) : QString();
}

int ActivateProcess(const QString& pid) {
    if (ProcessId(pid).isEmpty()) return kNoWindow;
    // The process's window nearest the top of the stack.
    const QString body = QStringLiteral(R"(
var clients = workspace.clientList();
var chosen = null;
for (var i = 0; i < clients.length; ++i) {
    var c = clients[i];
    if (c.pid === %1 && c.normalWindow && (chosen === null || c.stackingOrder > chosen.stackingOrder)) chosen = c;
}
if (chosen !== null) workspace.activeClient = chosen;
velmoraAnswer(chosen !== null ? "done" : "none");
)")
                             .arg(ProcessId(pid));
    return StatusOf(velmora::kwin::RunScript(body, QStringLiteral("velmora-activate"), true));
}

int KeepAbove(const QString& pid, const QString& title) {
    if (ProcessId(pid).isEmpty()) return kNoWindow;
    const QString body = QStringLiteral(R"(
function keep(c) {
    if (c.pid === %1 && c.caption === %2) c.keepAbove = true;
}
workspace.clientList().forEach(keep);
workspace.clientAdded.connect(keep);
velmoraAnswer("done");
)")
                             .arg(ProcessId(pid), velmora::kwin::Literal(title));
    return StatusOf(velmora::kwin::RunScript(body, QStringLiteral("velmora-keep-above"), false));
}

int Paste() {
    velmora::kwin::FakeKeyboard keyboard;
    if (!keyboard.Usable()) return kNotOffered;
    keyboard.Key(KEY_LEFTCTRL, true);
    keyboard.Key(KEY_V, true);
    keyboard.Key(KEY_V, false);
    keyboard.Key(KEY_LEFTCTRL, false);
    return keyboard.Flush() ? kDone : kNotOffered;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString command = arguments.value(0);
    if (command == QLatin1String("activate") && arguments.size() >= 2) return Activate(arguments.mid(1));
    if (command == QLatin1String("activate-process") && arguments.size() == 2) return ActivateProcess(arguments[1]);
    if (command == QLatin1String("keep-above") && arguments.size() == 3) return KeepAbove(arguments[1], arguments[2]);
    if (command == QLatin1String("paste") && arguments.size() == 1) return Paste();
    std::fputs("usage: velmora-kwin activate NAME... | activate-process PID | keep-above PID TITLE | paste\n", stderr);
    return 64;
}
