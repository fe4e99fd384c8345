// The session's clipboard under a Wayland compositor, natively or through
// Xwayland. A Wayland compositor lets a program set the clipboard only with
// the serial of a recent input event of its own, so a caption composed for a
// picture that was handed over, or while another window has the focus, would
// never reach it. wl-copy sets it whatever has the focus (through the
// compositor's data-control protocol, or by briefly taking the focus where
// there is none), then keeps serving the text from a process of its own: the
// caption outlives the program, and that process ends by itself as soon as
// another program copies, so a newer copy is never overwritten.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

#include <sys/types.h>

namespace velmora::platform {

// The message, one line, when wl-copy is missing under Wayland.
inline constexpr char kWlCopyMissing[] =
    "velmora: wl-copy is missing: the caption does not outlive Velmora (install wl-clipboard)";

class WaylandClipboard {
public:
    // wlCopy: the wl-copy program, empty when it is not installed; wlPaste:
    // wl-paste, which reads the clipboard back (empty: wl-copy is trusted).
    // warn writes one line to standard error (tests give their own).
    WaylandClipboard(QString wlCopy, QString wlPaste, std::function<void(const char*)> warn = {});
    ~WaylandClipboard();
    WaylandClipboard(const WaylandClipboard&) = delete;
    WaylandClipboard& operator=(const WaylandClipboard&) = delete;

    bool Available() const { return !program_.isEmpty(); }

    // Puts text on the clipboard through wl-copy and waits until wl-copy has
    // taken the selection (its first process ends once the compositor
    // answered; the process it leaves behind serves the text), at most
    // timeoutMs. Where the compositor has no data-control protocol (GNOME's
    // mutter), wl-copy sets the clipboard from a window of its own that must
    // win the keyboard focus, and the compositor may refuse it silently: so
    // the clipboard is read back, and the copy made again (a few times) when
    // it does not hold the text, unless by then it holds another text than
    // the one read back: somebody copied since, and that newer text is kept.
    // True once it holds the text or that newer one; false when wl-copy
    // is missing, failed, or is still on its way (it may take the selection
    // later, unless a newer text comes first: that ends it). Without wl-copy,
    // says so once.
    bool SetText(const QString& text, int timeoutMs);

    // After a SetText that returned false: looks again, and copies the text
    // again (as SetText, at most timeoutMs) while the clipboard holds neither
    // it nor anything newer than what it held when the text was found
    // missing; a copy still on its way is ended first (a compositor may keep
    // a wl-copy that it refused the focus waiting for ever). True when
    // nothing is left to do: the clipboard holds the text, or somebody copied
    // since (the text is then given up), or nothing was missing; without
    // wl-paste, which alone tells, the text is given up at once.
    bool TryAgain(int timeoutMs);

    // Waits, at most timeoutMs, for a copy still on its way to take the
    // selection, unless the clipboard already holds another text (somebody
    // copied since): then that copy is ended. True when none is left on its
    // way.
    bool Settle(int timeoutMs);

    // Says once, on standard error, that the caption will not outlive the
    // program (nothing is said when wl-copy is there).
    void WarnIfMissing();

private:
    // Waits, at most timeoutMs, for the wl-copy on its way to end, and reaps
    // it. True when it ended with status 0 (it took the selection).
    bool AwaitPending(int timeoutMs);
    // Ends the wl-copy on its way, if any, before it takes the selection.
    void StopPending();
    // True when wl-paste gives back a text other than the one on its way and
    // other than what it gave when that copy was late (or than nothing, when
    // it gave nothing then or could not be read): somebody copied since.
    bool HoldsAnotherText(int timeoutMs) const;
    // What wl-paste gives back; none when it fails or takes too long.
    std::optional<QByteArray> ClipboardHolds(int timeoutMs) const;

    QString program_;
    QString paste_;
    std::function<void(const char*)> warn_;
    bool warned_ = false;
    pid_t pending_ = 0;       // the wl-copy on its way, 0 when none
    QByteArray pendingText_;  // the text it copies
    // What the clipboard held when that copy was found late; none when
    // unknown.
    std::optional<QByteArray> heldWhenLate_;
    // The text of the last SetText that returned false, and what the
    // clipboard held instead (none when unknown); none once done.
    struct Missing {
        QByteArray text;
        std::optional<QByteArray> heldInstead;
    };
    std::optional<Missing> missing_;
};

// True when the clipboard that counts is the Wayland one: Qt's platform is
// "wayland" (or one of its variants), or X11 (Xwayland) inside a Wayland
// session whose display is reachable. Through Xwayland the compositor's X
// window manager carries the Wayland clipboard over to X programs, and owns
// CLIPBOARD_MANAGER without keeping anything at the program's end.
bool UnderWayland(const QString& platformName, bool waylandDisplayReachable);

// True when WAYLAND_DISPLAY names a socket that exists (a name is looked up
// in XDG_RUNTIME_DIR, as Wayland clients do).
bool WaylandDisplayReachable();

}  // namespace velmora::platform
