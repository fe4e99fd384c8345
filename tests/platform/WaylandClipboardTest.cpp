// The Wayland clipboard through wl-copy, with a stand-in wl-copy: what it is
// given, how long a copy waits for it, and when the program says that
// wl-copy is missing.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/linux/WaylandClipboard.h"

using velmora::platform::WaylandClipboard;

namespace {

// Generous bounds for a loaded machine: nothing here waits for them unless
// something is wrong.
constexpr int kLongMs = 20000;

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A stand-in wl-copy and wl-paste in a folder of their own. wl-copy writes
// its arguments and its standard input to files beside it and counts its
// runs, then behaves as the text's first word asks: "fail" ends with status 1
// (as wl-copy without a seat), "late" ends after a second (as does "nope",
// while the clipboard cannot be read), "hang" never ends
// by itself; anything else ends at once, as wl-copy does once it has taken
// the selection. wl-paste gives the last text back, except that the
// compositor "refuses" the first copy of a text that begins with "lost" and
// every copy of one that begins with "gone": another text is read back. A
// text that begins with "slow" is shown late, and another program copies
// right after it: the first read gives the older text, every later one the
// other program's. The first wl-copy of a text that begins with "once" waits
// for ever (as for a focus the compositor refused it), the clipboard still
// giving the older text; later ones take the clipboard. Once the text is
// shown otherwise (as by Qt's own copy), wl-paste gives it whatever it is.
class ClipboardStandIn {
public:
    ClipboardStandIn() {
        Write(QStringLiteral("wl-copy"),
              QStringLiteral(
                  "echo run >> \"$d/copies\"\n"
                  "printf '%s\\n' \"$@\" > \"$d/arguments\"\n"
                  "cat > \"$d/text.part\" && mv \"$d/text.part\" \"$d/text\"\n"
                  "case \"$(head -c 4 \"$d/text\")\" in\n"
                  "  fail) exit 1 ;;\n"
                  "  late|nope) sleep 1; echo done > \"$d/late\" ;;\n"
                  "  hang) echo $$ > \"$d/hang\"; exec sleep 60 ;;\n"
                  "  once) [ \"$(wc -l < \"$d/copies\")\" -ge 2 ] || { echo $$ > \"$d/hang\"; exec sleep 60; } ;;\n"
                  "esac\n"));
        Write(QStringLiteral("wl-paste"),
              QStringLiteral("printf '%s\\n' \"$@\" > \"$d/paste-arguments\"\n"
                             "[ -e \"$d/shown\" ] && { cat \"$d/text\"; exit 0; }\n"
                             "case \"$(head -c 4 \"$d/text\")\" in\n"
                             "  lost) [ \"$(wc -l < \"$d/copies\")\" -ge 2 ] || { printf 'older text'; exit 0; } ;;\n"
                             "  gone) printf 'older text'; exit 0 ;;\n"
                             "  nope) exit 1 ;;\n"
                             "  once) [ \"$(wc -l < \"$d/copies\")\" -ge 2 ] || { printf 'older text'; exit 0; } ;;\n"
                             "  slow) printf 'copied after the caption' > \"$d/text\"; printf 'older text'; exit 0 ;;\n"
                             "esac\n"
                             "cat \"$d/text\"\n"));
    }
    QString Copy() const { return dir_.filePath(QStringLiteral("wl-copy")); }
    QString Paste() const { return dir_.filePath(QStringLiteral("wl-paste")); }
    QByteArray File(const char* name) const { return Read(dir_.filePath(QString::fromLatin1(name))); }
    // How many times wl-copy ran.
    qsizetype Copies() const { return File("copies").count("run\n"); }
    // The process id of the wl-copy that waits for ever, once it runs (it
    // may still be starting); 0 when none came.
    pid_t WaitingCopy() const {
        for (int i = 0; i < kLongMs / 10 && File("hang") == "<missing>"; ++i) ::usleep(10000);
        return File("hang").trimmed().toInt();
    }
    // The last text reaches the clipboard by another way than wl-copy.
    void TextShownOtherwise() const {
        QFile shown(dir_.filePath(QStringLiteral("shown")));
        ASSERT_TRUE(shown.open(QIODevice::WriteOnly));
    }
    // Another program copies text.
    void OtherProgramCopies(const QByteArray& text) const {
        QFile other(dir_.filePath(QStringLiteral("text")));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
        other.write(text);
    }

private:
    void Write(const QString& name, const QString& body) const {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/sh\nd='%1'\n").arg(dir_.path()).toUtf8() + body.toUtf8() + "exit 0\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir dir_;
};

TEST(WaylandClipboard, TheTextGoesToWlCopysStandardInputAsPlainText) {
    ClipboardStandIn standIn;
    std::vector<std::string> said;
    WaylandClipboard clipboard(standIn.Copy(), standIn.Paste(), [&said](const char* line) { said.emplace_back(line); });
    const QString caption =
        QStringLiteral("Nom de l'image: a b.jpg\rAppareil: $(id) \u00fc \"x\" - 1/250e \u00e0 f:5.6");
    ASSERT_TRUE(clipboard.SetText(caption, kLongMs));
    EXPECT_EQ(standIn.File("text"), caption.toUtf8());
    EXPECT_EQ(standIn.File("arguments"), QByteArray("--type\ntext/plain;charset=utf-8\n"));
    // Read back once, as plain text and as it is.
    EXPECT_EQ(standIn.File("paste-arguments"), QByteArray("--no-newline\n--type\ntext/plain;charset=utf-8\n"));
    EXPECT_EQ(standIn.Copies(), 1);
    EXPECT_TRUE(clipboard.Settle(0));
    clipboard.WarnIfMissing();
    EXPECT_TRUE(said.empty());
}

TEST(WaylandClipboard, ACopyTheCompositorRefusedIsMadeAgain) {
    ClipboardStandIn standIn;
    WaylandClipboard clipboard(standIn.Copy(), standIn.Paste());
    EXPECT_TRUE(clipboard.SetText(QStringLiteral("lost once"), kLongMs));
    EXPECT_EQ(standIn.Copies(), 2);
    // A compositor that never keeps it: a few times, then no more.
    EXPECT_FALSE(clipboard.SetText(QStringLiteral("gone for good"), kLongMs));
    const qsizetype copies = standIn.Copies();
    EXPECT_GT(copies, 2 + 1);
    EXPECT_LT(copies, 2 + 10);
    // Without wl-paste, wl-copy's word is taken.
    WaylandClipboard trusting(standIn.Copy(), QString());
    EXPECT_TRUE(trusting.SetText(QStringLiteral("gone, unseen"), kLongMs));
    EXPECT_EQ(standIn.Copies(), copies + 1);
}

// The copy was only slow to show, and somebody copied after it: copying it
// again would replace the newer text.
TEST(WaylandClipboard, ACopyMadeMeanwhileByAnotherProgramIsNotCopiedOver) {
    ClipboardStandIn standIn;
    WaylandClipboard clipboard(standIn.Copy(), standIn.Paste());
    EXPECT_TRUE(clipboard.SetText(QStringLiteral("slow to show"), kLongMs));
    EXPECT_EQ(standIn.Copies(), 1);
    EXPECT_EQ(standIn.File("text"), QByteArray("copied after the caption"));
}

// A copy that waits for ever is ended when it is tried again, and the next
// one takes the clipboard; once it holds the text, nothing more is tried.
TEST(WaylandClipboard, AMissingCopyIsTriedAgainAfterTheStuckOneIsEnded) {
    ClipboardStandIn standIn;
    WaylandClipboard clipboard(standIn.Copy(), standIn.Paste());
    EXPECT_TRUE(clipboard.TryAgain(kLongMs)) << "nothing was missing";
    EXPECT_FALSE(clipboard.SetText(QStringLiteral("once stuck"), 300));
    const pid_t stuck = standIn.WaitingCopy();
    ASSERT_GT(stuck, 0);
    EXPECT_TRUE(clipboard.TryAgain(kLongMs));
    EXPECT_EQ(standIn.Copies(), 2);
    EXPECT_EQ(standIn.File("text"), QByteArray("once stuck"));
    EXPECT_NE(::kill(stuck, 0), 0) << "the stuck copy still runs";
    EXPECT_TRUE(clipboard.TryAgain(kLongMs));
    EXPECT_EQ(standIn.Copies(), 2);
}

// Nothing more to try once somebody copied after the text was found missing
// (the text is given up), or once the clipboard holds the text by another way
// (Qt's copy): either way the wl-copy still waiting is ended, since the
// compositor could give it the focus later and let it replace a newer text,
// and nothing is copied again.
TEST(WaylandClipboard, AMissingCopyNeedingNoMoreTriesEndsTheWaitingOne) {
    struct Case {
        const char* name;
        std::function<void(const ClipboardStandIn&)> meanwhile;
        QByteArray heldAfter;
    };
    const Case cases[] = {
        {"somebody copied",
         [](const ClipboardStandIn& standIn) { standIn.OtherProgramCopies("copied after the caption"); },
         "copied after the caption"},
        {"shown otherwise", [](const ClipboardStandIn& standIn) { standIn.TextShownOtherwise(); }, "once stuck"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipboardStandIn standIn;
        WaylandClipboard clipboard(standIn.Copy(), standIn.Paste());
        EXPECT_FALSE(clipboard.SetText(QStringLiteral("once stuck"), 300));
        const pid_t stuck = standIn.WaitingCopy();
        ASSERT_GT(stuck, 0);
        c.meanwhile(standIn);
        EXPECT_TRUE(clipboard.TryAgain(kLongMs));
        EXPECT_EQ(standIn.Copies(), 1);
        EXPECT_EQ(standIn.File("text"), c.heldAfter);
        EXPECT_NE(::kill(stuck, 0), 0) << "the stuck copy still runs";
    }
}

// Without wl-paste a missing copy is not tried again: nothing tells whether
// somebody copied since.
TEST(WaylandClipboard, WithoutWlPasteAMissingCopyIsNotTriedAgain) {
    ClipboardStandIn standIn;
    WaylandClipboard clipboard(standIn.Copy(), QString());
    EXPECT_FALSE(clipboard.SetText(QStringLiteral("fail: no seat"), kLongMs));
    EXPECT_TRUE(clipboard.TryAgain(kLongMs));
    EXPECT_EQ(standIn.Copies(), 1);
}

TEST(WaylandClipboard, AFailedWlCopyIsNoCopy) {
    ClipboardStandIn standIn;
    WaylandClipboard clipboard(standIn.Copy(), standIn.Paste());
    EXPECT_FALSE(clipboard.SetText(QStringLiteral("fail: no seat"), kLongMs));
    EXPECT_EQ(standIn.Copies(), 1);
    EXPECT_TRUE(clipboard.Settle(0));
    WaylandClipboard gone(QStringLiteral("/nonexistent/wl-copy"), standIn.Paste(), [](const char*) {});
    EXPECT_FALSE(gone.SetText(QStringLiteral("text"), kLongMs));
}

TEST(WaylandClipboard, ACopyOnItsWayIsWaitedForAtTheEnd) {
    ClipboardStandIn standIn;
    WaylandClipboard clipboard(standIn.Copy(), standIn.Paste());
    // The stand-in takes a second: the copy does not wait that long...
    EXPECT_FALSE(clipboard.SetText(QStringLiteral("late caption"), 50));
    EXPECT_EQ(standIn.File("late"), QByteArray("<missing>"));
    // ...and the end waits until it is done, rather than ending it.
    EXPECT_TRUE(clipboard.Settle(kLongMs));
    EXPECT_EQ(standIn.File("late"), QByteArray("done\n"));
}

// The late copy would replace the newer one: it is ended, not waited for;
// so too when the clipboard could not be read when the copy was found late
// (another text at the end counts as copied since).
TEST(WaylandClipboard, ACopyOnItsWayIsEndedAtTheEndWhenSomebodyCopiedSince) {
    for (const char* caption : {"late caption", "nope: the clipboard unreadable"}) {
        SCOPED_TRACE(caption);
        ClipboardStandIn standIn;
        WaylandClipboard clipboard(standIn.Copy(), standIn.Paste());
        EXPECT_FALSE(clipboard.SetText(QString::fromLatin1(caption), 50));
        // The stand-in has the text once it runs; another program then copies.
        for (int i = 0; i < kLongMs / 10 && standIn.File("text") != caption; ++i) ::usleep(10000);
        ASSERT_EQ(standIn.File("text"), QByteArray(caption));
        standIn.OtherProgramCopies("copied after the caption");
        EXPECT_TRUE(clipboard.Settle(kLongMs));
        ::usleep(1500 * 1000);  // past the stand-in's second
        EXPECT_EQ(standIn.File("late"), QByteArray("<missing>"));
        EXPECT_EQ(standIn.File("text"), QByteArray("copied after the caption"));
    }
}

TEST(WaylandClipboard, ANewerTextEndsTheCopyStillOnItsWay) {
    ClipboardStandIn standIn;
    WaylandClipboard clipboard(standIn.Copy(), standIn.Paste());
    EXPECT_FALSE(clipboard.SetText(QStringLiteral("hang: older caption"), 50));
    const pid_t older = standIn.WaitingCopy();
    ASSERT_GT(older, 0);
    ASSERT_TRUE(clipboard.SetText(QStringLiteral("newer caption"), kLongMs));
    EXPECT_EQ(standIn.File("text"), QByteArray("newer caption"));
    EXPECT_NE(::kill(older, 0), 0) << "the older copy still runs";
}

TEST(WaylandClipboard, AMissingWlCopyIsSaidOnce) {
    std::vector<std::string> said;
    WaylandClipboard clipboard(QString(), QString(), [&said](const char* line) { said.emplace_back(line); });
    EXPECT_FALSE(clipboard.Available());
    EXPECT_FALSE(clipboard.SetText(QStringLiteral("first caption"), kLongMs));
    EXPECT_FALSE(clipboard.SetText(QStringLiteral("second caption"), kLongMs));
    clipboard.WarnIfMissing();
    EXPECT_TRUE(clipboard.Settle(0));
    ASSERT_EQ(said.size(), 1U);
    EXPECT_EQ(said[0], "velmora: wl-copy is missing: the caption does not outlive Velmora (install wl-clipboard)");
}

TEST(WaylandClipboard, TheWaylandClipboardCountsUnderAWaylandCompositor) {
    struct Case {
        const char* platform;
        bool reachable;
        bool wayland;
    };
    const Case cases[] = {
        {"wayland", false, true},
        {"wayland-egl", false, true},
        {"xcb", true, true},
        {"xcb", false, false},
        {"offscreen", true, false},
        {"cocoa", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(velmora::platform::UnderWayland(QString::fromLatin1(c.platform), c.reachable), c.wayland)
            << c.platform << (c.reachable ? " with" : " without") << " a reachable Wayland display";
    }
}

// Sets an environment variable for one test's span.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

bool Listen(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (fd < 0 || static_cast<std::size_t>(name.size()) >= sizeof(address.sun_path)) return false;
    std::copy(name.begin(), name.end(), address.sun_path);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);  // the socket file stays
    return bound;
}

TEST(WaylandClipboard, TheWaylandDisplayIsASocketInTheRuntimeFolder) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    ScopedEnv folder("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    ASSERT_TRUE(Listen(runtime.filePath(QStringLiteral("wayland-7"))));
    QFile plain(runtime.filePath(QStringLiteral("wayland-file")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    struct Case {
        QByteArray display;
        bool reachable;
    };
    const Case cases[] = {
        {"wayland-7", true},
        {QFile::encodeName(runtime.filePath(QStringLiteral("wayland-7"))), true},
        {"wayland-8", false},
        {"wayland-file", false},
        {"", false},
    };
    for (const Case& c : cases) {
        ScopedEnv display("WAYLAND_DISPLAY", c.display);
        EXPECT_EQ(velmora::platform::WaylandDisplayReachable(), c.reachable) << c.display.constData();
    }
}

}  // namespace
