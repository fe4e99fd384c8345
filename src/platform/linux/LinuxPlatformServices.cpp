#include "platform/linux/LinuxPlatformServices.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <utility>

#include <signal.h>

#include "platform/ClipboardKeeper.h"
#include "platform/WindowStacking.h"
#include "platform/linux/ActivationToken.h"
#include "platform/linux/FileManagerReveal.h"
#include "platform/linux/WaylandClipboard.h"
#include "platform/linux/X11Clipboard.h"

namespace velmora::platform {

namespace {

// How long the program waits at its end for an X11 keeper that neither takes
// the clipboard nor ends.
constexpr int kKeeperTakeOverMs = 10000;
// How long a copy, or the quit, waits for wl-copy to take the Wayland
// clipboard.
constexpr int kWlCopyTakeOverMs = 1000;
// A copy that the compositor did not take (its windows still settling: a
// loaded machine, the panel coming up) is tried again this often, this many
// times, each try waiting at most so long.
constexpr int kTryAgainEveryMs = 1000;
constexpr int kTriesAgain = 8;
constexpr int kTryAgainMs = 300;

// Waits until the keeper (process keeper) has taken the clipboard over from
// this program, it has ended, or timeoutMs have passed. Until the keeper owns
// the clipboard, only this program serves the text: ending sooner would lose
// it, and a started keeper could find an X server that reset itself when its
// last client left.
void WaitForKeeperToOwnClipboard(qint64 keeper, int timeoutMs) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QDeadlineTimer deadline(timeoutMs);
    const auto done = [&] {
        return !clipboard->ownsClipboard() || ::kill(static_cast<pid_t>(keeper), 0) != 0 || deadline.hasExpired();
    };
    if (done()) return;
    // The clipboard learns that it lost the selection from the display's
    // events, so they are read while waiting.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(20);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

std::unique_ptr<PlatformServices> CreateNativeServices() { return std::make_unique<LinuxPlatformServices>(); }

QString StoredShellScript() { return StoredScriptText(QStringLiteral("BringToFront")); }

QStringList ShellScriptArguments(StoredScript script, ScriptTarget target) {
    QStringList arguments;
    if (script == StoredScript::BringToFrontAndPaste) arguments << QStringLiteral("--paste");
    arguments << ScriptTargetName(target);
    return arguments;
}

LinuxPlatformServices::LinuxPlatformServices(ScriptSource source, int timeoutMs)
    : source_(std::move(source)), timeoutMs_(timeoutMs) {}

LinuxPlatformServices::~LinuxPlatformServices() {
    delete tryAgain_.data();  // its tries use this object
}

ScriptResult LinuxPlatformServices::RunScript(StoredScript script, ScriptTarget target) {
    const QString text = source_ ? source_() : QString();
    if (text.isEmpty()) return {ScriptStatus::Failed, QStringLiteral("error: the stored script is missing")};
    if (script == StoredScript::BringToFrontAndPaste) {
        // What the program has just put on the clipboard reaches the display
        // server when the event loop next runs: the paste would otherwise
        // find the clipboard's former content, or under Wayland an offer that
        // is replaced while it is read. User input and sockets (a hand-over)
        // wait for the event loop itself.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    }
    const QString shell = QStringLiteral("/bin/sh");
    QStringList arguments{QStringLiteral("-c"), text, QStringLiteral("velmora")};
    arguments += ShellScriptArguments(script, target);
    return ScriptResultOf(RunBounded(shell, arguments, timeoutMs_), shell);
}

RevealOutcome LinuxPlatformServices::RevealInFileManager(const QString& absolutePath) {
    // The token of the panel, where the click on the picture's name was.
    QWidget* window = FloatingPanel() != nullptr ? FloatingPanel() : DialogParent();
    return RevealWithFileManager(absolutePath, ActivationToken(window != nullptr ? window->windowHandle() : nullptr));
}

WaylandClipboard* LinuxPlatformServices::Wayland() {
    if (!waylandDecided_) {
        waylandDecided_ = true;
        if (UnderWayland(QGuiApplication::platformName(), WaylandDisplayReachable()))
            wayland_ = std::make_unique<WaylandClipboard>(QStandardPaths::findExecutable(QStringLiteral("wl-copy")),
                                                          QStandardPaths::findExecutable(QStringLiteral("wl-paste")));
    }
    return wayland_.get();
}

void LinuxPlatformServices::SetClipboardText(const QString& text) {
    if (WaylandClipboard* wayland = Wayland()) {
        StopTryingAgain();
        if (wayland->SetText(text, kWlCopyTakeOverMs)) return;
        if (wayland->Available()) TryAgainLater();
    }
    // Qt sets the Wayland clipboard only while the program has had input of
    // its own; on X11 it always does.
    QtPlatformServices::SetClipboardText(text);
}

void LinuxPlatformServices::TryAgainLater() {
    if (tryAgain_ == nullptr) {
        if (QCoreApplication::instance() == nullptr) return;
        tryAgain_ = new QTimer(QCoreApplication::instance());
        tryAgain_->setInterval(kTryAgainEveryMs);
        QObject::connect(tryAgain_, &QTimer::timeout, tryAgain_, [this] {
            if (wayland_ == nullptr || wayland_->TryAgain(kTryAgainMs) || --triesLeft_ <= 0) StopTryingAgain();
        });
    }
    triesLeft_ = kTriesAgain;
    tryAgain_->start();
}

void LinuxPlatformServices::StopTryingAgain() {
    if (tryAgain_ != nullptr) tryAgain_->stop();
    triesLeft_ = 0;
}

void LinuxPlatformServices::KeepOnWaylandClipboard(WaylandClipboard& wayland) {
    // No keeper of the program's own through Xwayland: it would reach only
    // the X programs, and the Wayland clipboard would die with the program.
    if (!wayland.Available()) {
        wayland.WarnIfMissing();
        return;
    }
    // The caption that wl-copy serves outlives the program already, and
    // only while nobody copied since: a copy still on its way is waited for.
    // Nothing is copied again here (nor tried again later), not even a
    // caption that only Qt could set: the program cannot tell for sure that
    // nobody copied since (the news that it lost the clipboard may still be
    // on its way), and a newer copy must never be overwritten.
    StopTryingAgain();
    wayland.Settle(kWlCopyTakeOverMs);
}

void LinuxPlatformServices::LetGoOfClipboard() {
    // On X11 what the program put on the clipboard died when somebody
    // copied; under Wayland a wl-copy still waiting for the focus could take
    // it when the program's window goes.
    if (WaylandClipboard* wayland = Wayland()) KeepOnWaylandClipboard(*wayland);
}

void LinuxPlatformServices::KeepClipboardAfterExit() {
    if (WaylandClipboard* wayland = Wayland()) {
        KeepOnWaylandClipboard(*wayland);
        return;
    }
    const QString text = ClipboardText();
    if (text.isEmpty()) return;
    const QString platformName = QGuiApplication::platformName();
    const bool managerRuns = platformName == QLatin1String("xcb") && X11ClipboardManagerPresent();
    const KeeperPlan plan = ChooseClipboardKeeper(
        platformName,
        managerRuns,
        [](const QString& tool) { return QStandardPaths::findExecutable(tool); },
        OwnKeeperPath());
    if (plan.how != ClipboardHandOver::Keeper) return;
    const qint64 keeper = StartKeeper(plan, text);
    if (keeper != 0) WaitForKeeperToOwnClipboard(keeper, kKeeperTakeOverMs);
}

}  // namespace velmora::platform
