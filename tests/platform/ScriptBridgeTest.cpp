// The scripting bridge: the script and its target reach the shell as
// separate arguments; its output says how it ended; a hung script is
// stopped; the stored Linux script brings the right window to the front on
// X11 and on sway, pastes, and says "ok" only when it did.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

#include "ScopedEnvironment.h"
#include "platform/ScriptRunner.h"
#include "platform/linux/LinuxPlatformServices.h"

using velmora::platform::LinuxPlatformServices;
using velmora::platform::ScriptResult;
using velmora::platform::ScriptStatus;
using velmora::platform::ScriptTarget;
using velmora::platform::StoredScript;

namespace {

// Prints $0 and then each argument, one "|" after each.
const char kEchoArguments[] = "printf '%s|' \"$0\" \"$@\"";

// One call of RunScript and the text that kEchoArguments must print for it, beginning with $0.
struct ArgumentCase {
    StoredScript script;
    ScriptTarget target;
    const char* arguments;
};

// For BringToFrontAndPaste with WebBrowser the shell gets $0 "velmora", $1 "--paste" and $2
// "web-browser", printed as "velmora|--paste|web-browser|". Had two arguments been joined into
// one, a "|" between them would be missing.
TEST(ScriptBridge, TheScriptAndItsTargetArriveAsSeparateArguments) {
    const std::vector<ArgumentCase> cases = {
        {StoredScript::BringToFront, ScriptTarget::FileManager, "velmora|file-manager|"},
        {StoredScript::BringToFront, ScriptTarget::WebBrowser, "velmora|web-browser|"},
        {StoredScript::BringToFront, ScriptTarget::ThisProgram, "velmora|this-program|"},
        {StoredScript::BringToFrontAndPaste, ScriptTarget::WebBrowser, "velmora|--paste|web-browser|"},
        {StoredScript::BringToFrontAndPaste, ScriptTarget::FileManager, "velmora|--paste|file-manager|"},
    };
    // The function passed in supplies the script text in place of the stored script, so these
    // tests need no desktop tools.
    LinuxPlatformServices services([] { return QString::fromLatin1(kEchoArguments); });
    for (const ArgumentCase& c : cases) {
        const ScriptResult result = services.RunScript(c.script, c.target);
        EXPECT_EQ(result.text, QString::fromLatin1(c.arguments));
        // The shell ends without an error here, yet the run counts as failed because its output is
        // not "ok".
        EXPECT_EQ(result.status, ScriptStatus::Failed) << "only \"ok\" is done";
    }
}

// A script, and the status and trimmed text that its run must give.
struct OutputCase {
    const char* script;
    ScriptStatus status;
    const char* text;
};

// In the first case "  OK " and its empty lines become "OK", which is Done although the script
// exits with 3 and writes to standard error. The whole text has to match, so "okay" fails, while
// "not on this desktop" counts as a beginning, with a small or a capital N. No output at all is a
// failure.
TEST(ScriptBridge, TheTrimmedStandardOutputSaysHowItEnded) {
    const std::vector<OutputCase> cases = {
        {"printf '  OK \\n\\n'; echo noise >&2; exit 3", ScriptStatus::Done, "OK"},
        {"echo ok", ScriptStatus::Done, "ok"},
        {"echo okay", ScriptStatus::Failed, "okay"},
        {"echo 'not on this desktop: no way'", ScriptStatus::NotOnThisDesktop, "not on this desktop: no way"},
        {"echo 'Not on this desktop: either'", ScriptStatus::NotOnThisDesktop, "Not on this desktop: either"},
        {"echo 'not done: no window'", ScriptStatus::Failed, "not done: no window"},
        {"true", ScriptStatus::Failed, ""},
    };
    for (const OutputCase& c : cases) {
        LinuxPlatformServices services([&] { return QString::fromLatin1(c.script); });
        const ScriptResult result = services.RunScript(StoredScript::BringToFront, ScriptTarget::FileManager);
        EXPECT_EQ(result.status, c.status) << c.script;
        EXPECT_EQ(result.text, QString::fromLatin1(c.text)) << c.script;
    }
}

// Alive: present in /proc and not a zombie waiting to be reaped.
bool Alive(qint64 pid) {
    // The line reads like "123 (sleep) S 1 ...". The name in parentheses may itself contain a
    // parenthesis, so the last one is searched for; the state letter stands two characters after
    // it, here at index 12 with the parenthesis at 10.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // No such file means that the process has ended and been reaped.
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() && line[close + 2] != 'Z';
}

// Ending a process takes a moment, so this polls every 10 ms for at most 10 seconds. The check
// after the loop decides, so a death at the very end of the wait still counts.
bool DiesSoon(qint64 pid) {
    QDeadlineTimer guard(10000);  // only against a hang
    while (Alive(pid) && !guard.hasExpired()) QThread::msleep(10);
    return !Alive(pid);
}

// 0 stands for a missing file or for text that is not a number. Callers must check for it before
// they ask whether the process is alive.
qint64 PidIn(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

// The script stores the id of its background sleep and then waits for it, so "echo ok" is not
// reached within the limit of 300. Both the shell and the sleep must be ended: stopping the shell
// alone would leave the sleep running for a minute.
TEST(ScriptBridge, AScriptThatHangsIsStoppedWithWhatItStarted) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pidFile = dir.filePath(QStringLiteral("tool.pid"));
    // A tool that hangs, started by the script, as a hung xdotool would be.
    LinuxPlatformServices services(
        [&] { return QStringLiteral("sleep 60 & echo $! > '%1'; wait; echo ok").arg(pidFile); }, 300);
    const ScriptResult result = services.RunScript(StoredScript::BringToFront, ScriptTarget::FileManager);
    EXPECT_EQ(result.status, ScriptStatus::Failed);
    EXPECT_TRUE(result.text.contains(QStringLiteral("did not end"))) << result.text.toStdString();
    const qint64 tool = PidIn(pidFile);
    // Without this check a missing id would be 0, which has no entry in /proc, and the test would
    // pass without proving anything.
    ASSERT_GT(tool, 0);
    EXPECT_TRUE(DiesSoon(tool)) << "the hung tool was left running";
}

// Here the script itself ends normally with "ok" and leaves a sleep behind. The sleep writes to
// /dev/null so that it does not hold the script's output open. The run is Done, and the leftover
// process must still be ended.
TEST(ScriptBridge, WhatAScriptLeavesBehindEndsWithIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pidFile = dir.filePath(QStringLiteral("tool.pid"));
    LinuxPlatformServices services(
        [&] { return QStringLiteral("sleep 60 >/dev/null & echo $! > '%1'; echo ok").arg(pidFile); });
    EXPECT_EQ(services.RunScript(StoredScript::BringToFront, ScriptTarget::FileManager).status, ScriptStatus::Done);
    const qint64 tool = PidIn(pidFile);
    ASSERT_GT(tool, 0);
    EXPECT_TRUE(DiesSoon(tool));
}

// An empty script is reported with a text of its own, unlike a script that runs and prints
// nothing, whose text stays empty.
TEST(ScriptBridge, AMissingScriptFails) {
    LinuxPlatformServices services([] { return QString(); });
    const ScriptResult result = services.RunScript(StoredScript::BringToFront, ScriptTarget::FileManager);
    EXPECT_EQ(result.status, ScriptStatus::Failed);
    EXPECT_FALSE(result.text.isEmpty());
}

// Only the exact name gives a text. An empty name, unknown names and names with path parts give an
// empty one, so a name cannot lead to another place.
TEST(StoredScripts, TheShellScriptIsAResourceOfTheProgram) {
    EXPECT_TRUE(velmora::platform::StoredShellScript().startsWith(QStringLiteral("# BringToFront:")));
    EXPECT_EQ(velmora::platform::StoredScriptText(QStringLiteral("BringToFront")),
              velmora::platform::StoredShellScript());
    for (const char* name : {"", "RevealApplToFront", "168", "../BringToFront", "/BringToFront"})
        EXPECT_TRUE(velmora::platform::StoredScriptText(QString::fromLatin1(name)).isEmpty()) << name;
}

// An environment in which the stored script cannot act. The three flags say whether DISPLAY and
// WAYLAND_DISPLAY are set and whether the usual PATH is kept.
struct UnableCase {
    const char* what;
    bool display;
    bool wayland;
    bool tools;
    ScriptStatus status;
    const char* says;
};

const StoredScript kBothScripts[] = {StoredScript::BringToFront, StoredScript::BringToFrontAndPaste};
const ScriptTarget kAllTargets[] = {ScriptTarget::FileManager, ScriptTarget::WebBrowser, ScriptTarget::ThisProgram};

// Without X11 or without the tools the stored script does nothing and says
// why; a Wayland compositor without a way of its own lets no program act.
TEST(StoredScripts, SayWhatStoodInTheWayWhenTheyCannotAct) {
    // Used as the whole PATH in the "no tools" case, so that xdotool and wmctrl are not found even
    // where they are installed.
    QTemporaryDir emptyBin;
    ASSERT_TRUE(emptyBin.isValid());
    // The "Wayland" case has an X display as well and must still answer NotOnThisDesktop: the
    // Wayland display decides before the X one does.
    const std::vector<UnableCase> cases = {
        {"no display", false, false, true, ScriptStatus::Failed, "no X display"},
        {"Wayland", true, true, true, ScriptStatus::NotOnThisDesktop, "Wayland compositor"},
        {"Wayland without X", false, true, true, ScriptStatus::NotOnThisDesktop, "Wayland compositor"},
        {"no tools", true, false, false, ScriptStatus::Failed, "neither xdotool nor wmctrl"},
    };
    LinuxPlatformServices services;
    for (const UnableCase& c : cases) {
        ScopedEnvironment environment;
        // Cleared so that the desktop on which the tests run cannot change the answers. With
        // SWAYSOCK set, the script could take the way through sway.
        environment.Unset("XDG_SESSION_TYPE");
        environment.Unset("SWAYSOCK");
        if (c.display)
            environment.Set("DISPLAY", ":97");
        else
            environment.Unset("DISPLAY");
        if (c.wayland)
            environment.Set("WAYLAND_DISPLAY", "wayland-0");
        else
            environment.Unset("WAYLAND_DISPLAY");
        if (!c.tools) environment.Set("PATH", QFile::encodeName(emptyBin.path()));
        // The reason must be the same for both scripts and all three targets, which makes six runs
        // for each case.
        for (StoredScript script : kBothScripts) {
            for (ScriptTarget target : kAllTargets) {
                const ScriptResult result = services.RunScript(script, target);
                EXPECT_EQ(result.status, c.status) << c.what << ": " << result.text.toStdString();
                EXPECT_TRUE(result.text.contains(QString::fromLatin1(c.says)))
                    << c.what << " " << velmora::platform::ScriptTargetName(target).toStdString() << ": "
                    << result.text.toStdString();
            }
        }
    }
}

// Stand-ins for xdotool, wmctrl, swaymsg, wtype, xdg-mime and xdg-settings
// that log their arguments. The stand-in xdotool finds window 4242 for one
// class or pid; the stand-in swaymsg matches its criteria, as sway does, as
// regular expressions against one window's app id, X11 class or pid.
class StoredScriptsWithTools : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bin_.isValid());
        ASSERT_TRUE(data_.isValid());
        log_ = bin_.filePath(QStringLiteral("calls.log"));
        // Logs each call before it acts. A search prints 4242 for each --class or --pid value
        // equal to FAKE_CLASS or FAKE_PID, and only 4242 can be activated. So an activation
        // succeeds only if the script passes on the id it has found.
        Tool("xdotool",
             "echo \"xdotool $*\" >> \"$FAKE_LOG\"\n"
             "case \"$1\" in\n"
             "  search) shift; while [ $# -gt 0 ]; do\n"
             "      case \"$1\" in --class) [ \"$2\" = \"$FAKE_CLASS\" ] && echo 4242; shift ;;\n"
             "                     --pid) [ \"$2\" = \"$FAKE_PID\" ] && echo 4242; shift ;; esac\n"
             "      shift; done ;;\n"
             "  windowactivate) [ \"$2\" = 4242 ] ;;\n"
             "  key) exit 0 ;;\n"
             "  *) exit 1 ;;\n"
             "esac\n");
        // Always fails, so a success in the X11 test can only have come through xdotool.
        Tool("wmctrl", "echo \"wmctrl $*\" >> \"$FAKE_LOG\"\nexit 1\n");
        // Splits a command such as [app_id="firefox"] focus into the key app_id and the value
        // firefox. App id and class are matched as Perl regular expressions, so an unescaped dot
        // matches any character; a pid is compared as plain text. An empty window name never
        // matches, and a failed match gives an error status, by which the script can tell that
        // there is no such window.
        Tool(
            "swaymsg",
            "[ \"$1\" = -- ] && shift\n"
            "echo \"swaymsg $*\" >> \"$FAKE_LOG\"\n"
            "key=$(printf '%s' \"$1\" | sed -n 's/^\\[\\([a-z_]*\\)=.*/\\1/p')\n"
            "value=$(printf '%s' \"$1\" | sed -n 's/^\\[[a-z_]*=\"\\{0,1\\}\\(.*[^\"]\\)\"\\{0,1\\}\\] focus$/\\1/p')\n"
            "case $key in\n"
            "  app_id) window=$FAKE_APP_ID ;;\n"
            "  class) window=$FAKE_CLASS ;;\n"
            "  pid) [ \"$value\" = \"$FAKE_PID\" ]; exit ;;\n"
            "  *) exit 2 ;;\n"
            "esac\n"
            "[ -n \"$window\" ] && printf '%s' \"$window\" | grep -qP -- \"$value\" || exit 2\n");
        Tool("wtype", "echo \"wtype $*\" >> \"$FAKE_LOG\"\n");
        Tool("xdg-mime", "echo \"$FAKE_FILE_MANAGER\"\n");
        Tool("xdg-settings", "echo \"$FAKE_BROWSER\"\n");
        environment_.Set("PATH", QFile::encodeName(bin_.path()) + ":/usr/bin:/bin");
        environment_.Set("DISPLAY", ":97");
        environment_.Unset("WAYLAND_DISPLAY");
        environment_.Unset("XDG_SESSION_TYPE");
        environment_.Unset("SWAYSOCK");
        // Both variables point into the test's folder, so that desktop entries installed on the
        // machine are not found in their place.
        environment_.Set("XDG_DATA_HOME", QFile::encodeName(data_.path()));
        environment_.Set("XDG_DATA_DIRS", QFile::encodeName(data_.path()));
        environment_.Set("FAKE_LOG", QFile::encodeName(log_));
        environment_.Set("FAKE_PID", QByteArray::number(QCoreApplication::applicationPid()));
        environment_.Set("FAKE_CLASS", "");
        environment_.Set("FAKE_APP_ID", "");
        environment_.Set("FAKE_FILE_MANAGER", "");
        environment_.Set("FAKE_BROWSER", "");
        // A browser whose windows go by another name than its entry.
        ASSERT_TRUE(QDir(data_.path()).mkpath(QStringLiteral("applications")));
        QFile entry(data_.filePath(QStringLiteral("applications/standin-browser.desktop")));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        // The second section has a StartupWMClass too. The script must take the one under [Desktop
        // Entry]; if it took "wrong", the cases that expect Standin.Browser would fail.
        entry.write(
            "[Desktop Entry]\nType=Application\nName=Stand-in\nExec=true\nStartupWMClass=Standin.Browser\n"
            "[Desktop Action new]\nStartupWMClass=wrong\n");
    }
    // Writes a shell script into the folder that comes first in PATH. It needs the permission to
    // execute, or the search through PATH would pass it over.
    void Tool(const char* name, const char* body) {
        QFile file(bin_.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("#!/bin/sh\n") + body);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Returns the calls logged since the last time and removes the log, so that each case sees
    // only its own. A second call straight after gives an empty text.
    QString Calls() {
        QFile file(log_);
        const QString calls = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        QFile::remove(log_);
        return calls;
    }

    QTemporaryDir bin_;
    // Takes the place of the XDG data folders and holds the one desktop entry,
    // standin-browser.desktop.
    QTemporaryDir data_;
    QString log_;
    ScopedEnvironment environment_;
    LinuxPlatformServices services_;
};

// One X11 desktop with at most one window, and what the script must do on it.
struct ToolCase {
    const char* what;
    StoredScript script;
    ScriptTarget target;
    const char* windowClass;  // the X11 class that has a window ("" none; "pid" our own)
    const char* fileManager;  // xdg-mime's answer
    const char* browser;      // xdg-settings' answer
    bool ok;
    const char* searched;  // a search that must have been made
};

// The script has to try several names in turn. With the entry org.gnome.Nautilus.desktop and a
// window of class "Nautilus", the full name finds nothing and the last part does. With no answer
// from xdg-mime it goes through file managers it knows, such as thunar. For
// standin-browser.desktop it must read the class out of the entry.
TEST_F(StoredScriptsWithTools, BringTheTargetToTheFrontOnX11) {
    const std::vector<ToolCase> cases = {
        {"file manager of the desktop",
         StoredScript::BringToFront,
         ScriptTarget::FileManager,
         "org.gnome.Nautilus",
         "org.gnome.Nautilus.desktop",
         "",
         true,
         "--class org.gnome.Nautilus"},
        {"file manager by its short class",
         StoredScript::BringToFront,
         ScriptTarget::FileManager,
         "Nautilus",
         "org.gnome.Nautilus.desktop",
         "",
         true,
         "--class Nautilus"},
        {"a known file manager",
         StoredScript::BringToFront,
         ScriptTarget::FileManager,
         "thunar",
         "",
         "",
         true,
         "--class thunar"},
        {"no file manager window",
         StoredScript::BringToFront,
         ScriptTarget::FileManager,
         "",
         "",
         "",
         false,
         "--class nautilus"},
        {"the default browser",
         StoredScript::BringToFront,
         ScriptTarget::WebBrowser,
         "firefox-esr",
         "",
         "firefox-esr.desktop",
         true,
         "--class firefox-esr"},
        {"the browser's StartupWMClass",
         StoredScript::BringToFront,
         ScriptTarget::WebBrowser,
         "Standin.Browser",
         "",
         "standin-browser.desktop",
         true,
         "--class Standin.Browser"},
        {"the program itself", StoredScript::BringToFront, ScriptTarget::ThisProgram, "pid", "", "", true, "--pid"},
        {"paste into the default browser",
         StoredScript::BringToFrontAndPaste,
         ScriptTarget::WebBrowser,
         "chromium",
         "",
         "chromium.desktop",
         true,
         "--class chromium"},
        {"no browser window, no paste",
         StoredScript::BringToFrontAndPaste,
         ScriptTarget::WebBrowser,
         "",
         "",
         "chromium.desktop",
         false,
         "--class chromium"},
    };
    for (const ToolCase& c : cases) {
        // "pid" is a marker, not a class: the window is then found by our process id alone. In all
        // other cases the pid is "none", which equals no real id, so a search by pid cannot help
        // by accident.
        const bool own = QByteArray(c.windowClass) == "pid";
        environment_.Set("FAKE_CLASS", own ? QByteArray() : QByteArray(c.windowClass));
        environment_.Set("FAKE_PID", own ? QByteArray::number(QCoreApplication::applicationPid()) : QByteArray("none"));
        environment_.Set("FAKE_FILE_MANAGER", c.fileManager);
        environment_.Set("FAKE_BROWSER", c.browser);
        const ScriptResult result = services_.RunScript(c.script, c.target);
        const QString calls = Calls();
        EXPECT_EQ(result.status == ScriptStatus::Done, c.ok) << c.what << ": " << result.text.toStdString();
        EXPECT_TRUE(calls.contains(QString::fromLatin1(c.searched))) << c.what << "\n" << calls.toStdString();
        // Checked in both directions: a window is activated exactly when the case expects success,
        // so a failure must not have touched any window.
        EXPECT_EQ(calls.contains(QStringLiteral("xdotool windowactivate 4242")), c.ok) << c.what << "\n"
                                                                                       << calls.toStdString();
        const bool pasted = calls.contains(QStringLiteral("xdotool key --clearmodifiers ctrl+v"));
        // The keystroke goes to whatever window has the focus. It must therefore be missing when
        // the browser was not found, and also after a plain BringToFront.
        EXPECT_EQ(pasted, c.ok && c.script == StoredScript::BringToFrontAndPaste) << c.what << "\n"
                                                                                  << calls.toStdString();
        // SWAYSOCK is unset in this test, so sway must not be asked.
        EXPECT_FALSE(calls.contains(QStringLiteral("swaymsg"))) << c.what;
        if (!c.ok) {
            EXPECT_EQ(result.status, ScriptStatus::Failed);
            EXPECT_TRUE(result.text.startsWith(QStringLiteral("not done: no window of the ")))
                << result.text.toStdString();
        }
    }
}

// One sway desktop with at most one window, known by its app id, its class or our pid, and whether
// the script must succeed.
struct SwayCase {
    const char* what;
    StoredScript script;
    ScriptTarget target;
    const char* appId;        // the app id of the one Wayland window ("" none)
    const char* windowClass;  // the class of the one Xwayland window ("" none)
    bool ownWindow;           // the program's own window is there
    const char* entry;        // the default application's desktop entry
    bool ok;
};

// Under sway its IPC focuses the window and wtype types the keystroke, for
// Wayland windows by app id, for Xwayland ones by class; X11's tools are not
// asked.
TEST_F(StoredScriptsWithTools, BringTheTargetToTheFrontOnSway) {
    // The "a dot in the name is a dot" case must fail: the unescaped pattern org.gnome.Nautilus
    // would also match orgXgnomeXNautilus, so the script has to escape the dots. The
    // "standin.browser" case must succeed, so letter case has to be ignored.
    const std::vector<SwayCase> cases = {
        {"browser by its StartupWMClass",
         StoredScript::BringToFrontAndPaste,
         ScriptTarget::WebBrowser,
         "Standin.Browser",
         "",
         false,
         "standin-browser.desktop",
         true},
        {"app id in other letter case",
         StoredScript::BringToFrontAndPaste,
         ScriptTarget::WebBrowser,
         "standin.browser",
         "",
         false,
         "standin-browser.desktop",
         true},
        {"browser through Xwayland",
         StoredScript::BringToFrontAndPaste,
         ScriptTarget::WebBrowser,
         "",
         "Firefox-esr",
         false,
         "firefox-esr.desktop",
         true},
        {"a dot in the name is a dot",
         StoredScript::BringToFront,
         ScriptTarget::FileManager,
         "orgXgnomeXNautilus",
         "",
         false,
         "org.gnome.Nautilus.desktop",
         false},
        {"file manager by its entry",
         StoredScript::BringToFront,
         ScriptTarget::FileManager,
         "org.gnome.Nautilus",
         "",
         false,
         "org.gnome.Nautilus.desktop",
         true},
        {"no window of the browser",
         StoredScript::BringToFrontAndPaste,
         ScriptTarget::WebBrowser,
         "",
         "",
         false,
         "standin-browser.desktop",
         false},
        {"the program itself", StoredScript::BringToFront, ScriptTarget::ThisProgram, "", "", true, "", true},
        {"the program itself, not there",
         StoredScript::BringToFront,
         ScriptTarget::ThisProgram,
         "",
         "",
         false,
         "",
         false},
    };
    environment_.Set("SWAYSOCK", QFile::encodeName(bin_.filePath(QStringLiteral("sway-ipc.sock"))));
    environment_.Set("WAYLAND_DISPLAY", "wayland-1");
    for (const SwayCase& c : cases) {
        environment_.Set("FAKE_APP_ID", c.appId);
        environment_.Set("FAKE_CLASS", c.windowClass);
        // "none" equals no process id, so the program's own window is found only in the case that
        // has it.
        environment_.Set("FAKE_PID", c.ownWindow ? QByteArray::number(QCoreApplication::applicationPid()) : "none");
        // Both defaults get the same entry; the target of the case decides which of the two the
        // script asks for.
        environment_.Set("FAKE_FILE_MANAGER", c.entry);
        environment_.Set("FAKE_BROWSER", c.entry);
        const ScriptResult result = services_.RunScript(c.script, c.target);
        const QString calls = Calls();
        EXPECT_EQ(result.status == ScriptStatus::Done, c.ok) << c.what << ": " << result.text.toStdString() << "\n"
                                                             << calls.toStdString();
        EXPECT_TRUE(calls.contains(QStringLiteral("swaymsg "))) << c.what;
        // DISPLAY is still set from SetUp, so this shows that sway is preferred even where an X
        // display could be used.
        EXPECT_FALSE(calls.contains(QStringLiteral("xdotool"))) << c.what << "\n" << calls.toStdString();
        // The text fixes the order as well: ctrl is pressed, v is typed, then ctrl is released.
        const bool typed = calls.contains(QStringLiteral("wtype -s 300 -M ctrl -k v -m ctrl"));
        // As on X11, nothing may be typed when the window was not found, since the keystroke would
        // land in some other window.
        EXPECT_EQ(typed, c.ok && c.script == StoredScript::BringToFrontAndPaste) << c.what << "\n"
                                                                                 << calls.toStdString();
        if (!c.ok) {
            EXPECT_EQ(result.status, ScriptStatus::Failed) << c.what;
            // The common beginning is shorter than in the X11 test; here the program itself is
            // among the targets that are not found.
            EXPECT_TRUE(result.text.startsWith(QStringLiteral("not done: no window of "))) << result.text.toStdString();
        }
    }
}

}  // namespace
