#include "platform/linux/WaylandClipboard.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velmora::platform {

namespace {

// How often a wait looks whether wl-copy has ended.
constexpr int kPollMs = 5;
// How many times a copy is made, at most, when the clipboard does not hold it
// after, and the pause between two: a compositor that refused it because
// another window (often the program's own, coming up) took the focus at that
// moment takes it once the focus has settled.
constexpr int kAttempts = 6;
constexpr int kPauseMs = 150;
// How long the end asks the clipboard, at most, whether somebody copied
// since a copy still on its way was begun.
constexpr int kPasteCheckMs = 300;
// The type given to wl-copy and asked of wl-paste.
constexpr char kPlainText[] = "text/plain;charset=utf-8";

// Starts wl-copy, its standard input the file at input, its output and
// errors nowhere (the process it leaves behind would otherwise hold the
// program's own output open). It runs in a session of its own, so that the
// signals sent to the program's terminal or process group leave the text on
// the clipboard. The process id, 0 when it did not start.
pid_t SpawnWlCopy(const QByteArray& program, const QByteArray& input) {
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&files) != 0) return 0;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&files);
        return 0;
    }
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    bool ready =
        posix_spawn_file_actions_addopen(&files, STDIN_FILENO, input.constData(), O_RDONLY, 0) == 0 &&
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
        posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
        posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    // The type is given, so that wl-copy does not guess it from the text; it
    // offers the other plain-text types beside it.
    char type[] = "--type";
    QByteArray plainText(kPlainText);
    QByteArray path = program;
    char* const arguments[] = {path.data(), type, plainText.data(), nullptr};
    pid_t pid = 0;
    if (ready && posix_spawn(&pid, path.constData(), &files, &attributes, arguments, environ) != 0) pid = 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

// Whether somebody copied after the text was found missing from the
// clipboard: it holds now another text than the missing one and than the one
// it held then. A clipboard that held nothing then (or could not be read)
// and holds another text now counts as copied to: a newer copy is never
// replaced.
bool CopiedSince(const std::optional<QByteArray>& heldNow,
                 const std::optional<QByteArray>& heldThen,
                 const QByteArray& missing) {
    return heldNow && *heldNow != missing && (!heldThen || *heldNow != *heldThen);
}

}  // namespace

WaylandClipboard::WaylandClipboard(QString wlCopy, QString wlPaste, std::function<void(const char*)> warn)
    : program_(std::move(wlCopy)), paste_(std::move(wlPaste)), warn_(std::move(warn)) {
    if (!warn_) warn_ = [](const char* line) { std::fprintf(stderr, "%s\n", line); };
}

WaylandClipboard::~WaylandClipboard() {
    // A wl-copy still on its way is left to finish: it may yet keep the text.
    if (pending_ != 0) ::waitpid(pending_, nullptr, WNOHANG);
}

bool WaylandClipboard::SetText(const QString& text, int timeoutMs) {
    if (!Available()) {
        WarnIfMissing();
        return false;
    }
    // An older text that has not reached the clipboard yet must not arrive
    // after this one.
    StopPending();
    heldWhenLate_.reset();
    missing_.reset();
    // The text goes through a private temporary file, never on a command
    // line; it is removed on return, when every wl-copy started has read it
    // or holds it open.
    QTemporaryFile input;
    if (!input.open()) return false;
    const QByteArray bytes = text.toUtf8();
    if (input.write(bytes) != bytes.size() || !input.flush()) return false;
    const QByteArray program = QFile::encodeName(program_);
    const QByteArray path = QFile::encodeName(input.fileName());
    const QDeadlineTimer deadline(timeoutMs);
    const auto readBackMs = [&deadline] {
        return static_cast<int>(std::max<qint64>(deadline.remainingTime(), kPauseMs));
    };
    // What the clipboard held when the last copy was found missing from it.
    std::optional<QByteArray> heldInstead;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) {
            if (deadline.remainingTime() <= kPauseMs) break;
            ::usleep(kPauseMs * 1000);
            // The compositor may have shown the copy late, and another program
            // may have copied after it: copied again, the text would replace
            // that newer one.
            const std::optional<QByteArray> held = ClipboardHolds(readBackMs());
            if (held && (*held == bytes || CopiedSince(held, heldInstead, bytes))) return true;
        }
        pending_ = SpawnWlCopy(program, path);
        if (pending_ == 0) return false;
        pendingText_ = bytes;
        if (!AwaitPending(static_cast<int>(deadline.remainingTime()))) {
            // Late: what the clipboard holds now tells the end, and a later
            // try, whether somebody copied after this text.
            if (pending_ != 0) heldWhenLate_ = ClipboardHolds(kPasteCheckMs);
            missing_ = Missing{bytes, pending_ != 0 ? heldWhenLate_ : heldInstead};
            return false;
        }
        if (paste_.isEmpty()) return true;  // wl-copy is trusted
        heldInstead = ClipboardHolds(readBackMs());
        if (heldInstead && *heldInstead == bytes) return true;
    }
    missing_ = Missing{bytes, heldInstead};
    return false;
}

bool WaylandClipboard::TryAgain(int timeoutMs) {
    if (!missing_) return true;
    // Without wl-paste nobody can tell whether somebody copied since: the
    // text is given up rather than risk replacing a newer one.
    if (paste_.isEmpty()) {
        missing_.reset();
        return true;
    }
    const std::optional<QByteArray> held = ClipboardHolds(kPasteCheckMs);
    // The clipboard holds the text (the copy on its way took it after all,
    // or Qt's copy did). A wl-copy still waiting is ended: taking the
    // selection later, when the compositor gives it the focus at last (as
    // when the program's window goes), it would replace whatever was copied
    // meanwhile. One that took it serves it from its own process already.
    if (held && *held == missing_->text) {
        StopPending();
        missing_.reset();
        return true;
    }
    // Somebody copied since: a copy now, or the one on its way, would
    // replace that newer text.
    if (CopiedSince(held, missing_->heldInstead, missing_->text)) {
        StopPending();
        missing_.reset();
        return true;
    }
    // SetText ends the copy still on its way (a wl-copy that waits for a
    // focus it was refused) and notes the text missing again if need be.
    return SetText(QString::fromUtf8(missing_->text), timeoutMs);
}

bool WaylandClipboard::Settle(int timeoutMs) {
    if (pending_ == 0) return true;
    // The copy on its way keeps the text after the end only while nobody
    // copied anything since: taking the selection later, it would replace
    // a newer copy.
    if (HoldsAnotherText(std::min(timeoutMs, kPasteCheckMs))) {
        StopPending();
        return true;
    }
    AwaitPending(timeoutMs);
    return pending_ == 0;
}

void WaylandClipboard::StopPending() {
    if (pending_ == 0) return;
    ::kill(pending_, SIGKILL);
    ::waitpid(pending_, nullptr, 0);
    pending_ = 0;
}

void WaylandClipboard::WarnIfMissing() {
    if (Available() || warned_) return;
    warned_ = true;
    warn_(kWlCopyMissing);
}

bool WaylandClipboard::AwaitPending(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pending_, &status, WNOHANG);
        if (done == pending_ || done < 0) {
            pending_ = 0;
            return done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        if (deadline.hasExpired()) return false;
        ::usleep(kPollMs * 1000);
    }
}

bool WaylandClipboard::HoldsAnotherText(int timeoutMs) const {
    if (paste_.isEmpty()) return false;
    return CopiedSince(ClipboardHolds(timeoutMs), heldWhenLate_, pendingText_);
}

std::optional<QByteArray> WaylandClipboard::ClipboardHolds(int timeoutMs) const {
    QProcess paste;
    paste.setProgram(paste_);
    paste.setArguments({QStringLiteral("--no-newline"), QStringLiteral("--type"), QString::fromLatin1(kPlainText)});
    paste.setStandardInputFile(QProcess::nullDevice());
    paste.setStandardErrorFile(QProcess::nullDevice());
    paste.start();
    if (!paste.waitForFinished(timeoutMs)) return std::nullopt;  // the destructor ends it
    if (paste.exitStatus() != QProcess::NormalExit || paste.exitCode() != 0) return std::nullopt;
    return paste.readAllStandardOutput();
}

bool UnderWayland(const QString& platformName, bool waylandDisplayReachable) {
    if (platformName.startsWith(QLatin1String("wayland"))) return true;
    return platformName == QLatin1String("xcb") && waylandDisplayReachable;
}

bool WaylandDisplayReachable() {
    const QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty()) return false;
    const QString socket =
        display.startsWith(QLatin1Char('/')) ? display : qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/' + display;
    struct stat info {};
    return ::stat(QFile::encodeName(socket).constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace velmora::platform
