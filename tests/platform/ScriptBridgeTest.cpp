// The scripting bridge: parameters reach the script intact, one argument
// each; a hung script is stopped; the stored Linux scripts bring the right
// window to the front, paste, and say "ok" only when they did.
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

using velmora::platform::kScriptRevealApplToFront;
using velmora::platform::kScriptRevealApplToFrontAndPasteClipboard;
using velmora::platform::LinuxPlatformServices;

namespace {

// Prints each argument as hexadecimal bytes, one "|" after each.
const char kEchoArguments[] =
    "for a in \"$@\"; do printf '%s' \"$a\" | od -An -v -tx1 | tr -d ' \\n'; printf '|'; done";

QString HexArguments(const QStringList& texts) {
    QString out;
    for (const QString& t : texts) out += QString::fromLatin1(t.toUtf8().toHex()) + QLatin1Char('|');
    return out;
}

TEST(ScriptBridge, ParametersArriveIntactAsSeparateArguments) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString marker = dir.filePath(QStringLiteral("ran"));
    const QVariantList parameters = {
        QStringLiteral("Safari"),
        QStringLiteral("with  two spaces "),
        QStringLiteral("double \" and single ' quotes"),
        QStringLiteral("$(touch %1)").arg(marker),
        QStringLiteral("`touch %1`").arg(marker),
        QStringLiteral("; touch %1; #").arg(marker),
        QStringLiteral("line one\nline two\n"),
        QStringLiteral("Nom de l'image: été ✓ 日本"),
        QStringLiteral("$HOME * ? [a] \\ %s -n"),
        QString(),
        42,
        -7,
        QVariant::fromValue<qlonglong>(2147483647LL),
    };
    const QStringList expected = {
        QStringLiteral("Safari"),
        QStringLiteral("with  two spaces "),
        QStringLiteral("double \" and single ' quotes"),
        QStringLiteral("$(touch %1)").arg(marker),
        QStringLiteral("`touch %1`").arg(marker),
        QStringLiteral("; touch %1; #").arg(marker),
        QStringLiteral("line one\nline two\n"),
        QStringLiteral("Nom de l'image: été ✓ 日本"),
        QStringLiteral("$HOME * ? [a] \\ %s -n"),
        QString(),
        QStringLiteral("42"),
        QStringLiteral("-7"),
        QStringLiteral("2147483647"),
    };
    EXPECT_EQ(velmora::platform::ScriptParameterTexts(parameters), expected);

    LinuxPlatformServices services([](int) { return QString::fromUtf8(kEchoArguments); });
    for (int id : {kScriptRevealApplToFront, kScriptRevealApplToFrontAndPasteClipboard})
        EXPECT_EQ(services.RunScript(id, parameters), HexArguments(expected)) << id;
    EXPECT_FALSE(QFile::exists(marker)) << "a parameter was run as a command";
}

TEST(ScriptBridge, NoParametersMeansNoArguments) {
    LinuxPlatformServices services([](int) { return QStringLiteral("printf '%s:%s' \"$#\" \"$0\""); });
    EXPECT_EQ(services.RunScript(kScriptRevealApplToFront, {}), QStringLiteral("0:velmora"));
}

TEST(ScriptBridge, TheResultIsTheTrimmedStandardOutput) {
    LinuxPlatformServices services([](int) { return QStringLiteral("printf '  OK \\n\\n'; echo noise >&2; exit 3"); });
    EXPECT_EQ(services.RunScript(kScriptRevealApplToFront, {QStringLiteral("x")}), QStringLiteral("OK"));
}

// Alive: present in /proc and not a zombie waiting to be reaped.
bool Alive(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() && line[close + 2] != 'Z';
}

bool DiesSoon(qint64 pid) {
    QDeadlineTimer guard(10000);  // only against a hang
    while (Alive(pid) && !guard.hasExpired()) QThread::msleep(10);
    return !Alive(pid);
}

qint64 PidIn(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

TEST(ScriptBridge, AScriptThatHangsIsStoppedWithWhatItStarted) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pidFile = dir.filePath(QStringLiteral("tool.pid"));
    // A tool that hangs, started by the script, as a hung xdotool would be.
    LinuxPlatformServices services(
        [&](int) { return QStringLiteral("sleep 60 & echo $! > '%1'; wait; echo ok").arg(pidFile); }, 300);
    const QString result = services.RunScript(kScriptRevealApplToFront, {QStringLiteral("FINDER")});
    EXPECT_NE(result.compare(QLatin1String("ok"), Qt::CaseInsensitive), 0);
    EXPECT_TRUE(result.contains(QStringLiteral("did not end"))) << result.toStdString();
    const qint64 tool = PidIn(pidFile);
    ASSERT_GT(tool, 0);
    EXPECT_TRUE(DiesSoon(tool)) << "the hung tool was left running";
}

TEST(ScriptBridge, WhatAScriptLeavesBehindEndsWithIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pidFile = dir.filePath(QStringLiteral("tool.pid"));
    LinuxPlatformServices services(
        [&](int) { return QStringLiteral("sleep 60 >/dev/null & echo $! > '%1'; echo ok").arg(pidFile); });
    EXPECT_EQ(services.RunScript(kScriptRevealApplToFront, {QStringLiteral("FINDER")}), QStringLiteral("ok"));
    const qint64 tool = PidIn(pidFile);
    ASSERT_GT(tool, 0);
    EXPECT_TRUE(DiesSoon(tool));
}

TEST(ScriptBridge, AnUnknownScriptIsNotOk) {
    LinuxPlatformServices services;
    const QString result = services.RunScript(170, {QStringLiteral("FINDER")});
    EXPECT_FALSE(result.isEmpty());
    EXPECT_NE(result.compare(QLatin1String("ok"), Qt::CaseInsensitive), 0);
}

TEST(StoredScripts, BothAreResourcesOfTheProgram) {
    for (int id : {kScriptRevealApplToFront, kScriptRevealApplToFrontAndPasteClipboard}) {
        const QString text = velmora::platform::StoredScriptText(id);
        EXPECT_TRUE(text.startsWith(QStringLiteral("# ") + velmora::platform::StoredScriptName(id))) << id;
    }
    EXPECT_TRUE(velmora::platform::StoredScriptText(167).isEmpty());
    EXPECT_EQ(velmora::platform::StoredScriptName(168), QStringLiteral("RevealApplToFront"));
    EXPECT_EQ(velmora::platform::StoredScriptName(169), QStringLiteral("RevealApplToFrontAndPasteClipboard"));
}

struct UnableCase {
    const char* what;
    bool display;
    bool wayland;
    bool tools;
    const char* says;
};

// Without X11 or without the tools the stored scripts do nothing and say why.
TEST(StoredScripts, SayWhatStoodInTheWayWhenTheyCannotAct) {
    QTemporaryDir emptyBin;
    ASSERT_TRUE(emptyBin.isValid());
    const std::vector<UnableCase> cases = {
        {"no display", false, false, true, "no X display"},
        {"Wayland", true, true, true, "Wayland"},
        {"Wayland without X", false, true, true, "Wayland"},
        {"no tools", true, false, false, "neither xdotool nor wmctrl"},
    };
    LinuxPlatformServices services;
    for (const UnableCase& c : cases) {
        ScopedEnvironment environment;
        environment.Unset("XDG_SESSION_TYPE");
        if (c.display)
            environment.Set("DISPLAY", ":97");
        else
            environment.Unset("DISPLAY");
        if (c.wayland)
            environment.Set("WAYLAND_DISPLAY", "wayland-0");
        else
            environment.Unset("WAYLAND_DISPLAY");
        if (!c.tools) environment.Set("PATH", QFile::encodeName(emptyBin.path()));
        for (int id : {kScriptRevealApplToFront, kScriptRevealApplToFrontAndPasteClipboard}) {
            for (const char* name : {"FINDER", "Safari", "Velmora"}) {
                const QString result = services.RunScript(id, {QString::fromLatin1(name)});
                EXPECT_NE(result.compare(QLatin1String("ok"), Qt::CaseInsensitive), 0) << c.what;
                EXPECT_TRUE(result.contains(QString::fromLatin1(c.says)))
                    << c.what << " " << id << " " << name << ": " << result.toStdString();
            }
        }
    }
}

// Stand-ins for xdotool, wmctrl, xdg-mime and xdg-settings that log their
// arguments; the stand-in xdotool finds window 4242 for one class or pid.
class StoredScriptsWithTools : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bin_.isValid());
        log_ = bin_.filePath(QStringLiteral("calls.log"));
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
        Tool("wmctrl", "echo \"wmctrl $*\" >> \"$FAKE_LOG\"\nexit 1\n");
        Tool("xdg-mime", "echo \"$FAKE_FILE_MANAGER\"\n");
        Tool("xdg-settings", "echo \"$FAKE_BROWSER\"\n");
        environment_.Set("PATH", QFile::encodeName(bin_.path()) + ":/usr/bin:/bin");
        environment_.Set("DISPLAY", ":97");
        environment_.Unset("WAYLAND_DISPLAY");
        environment_.Unset("XDG_SESSION_TYPE");
        environment_.Set("FAKE_LOG", QFile::encodeName(log_));
        environment_.Set("FAKE_PID", QByteArray::number(QCoreApplication::applicationPid()));
        environment_.Set("FAKE_CLASS", "");
        environment_.Set("FAKE_FILE_MANAGER", "");
        environment_.Set("FAKE_BROWSER", "");
    }
    void Tool(const char* name, const char* body) {
        QFile file(bin_.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("#!/bin/sh\n") + body);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString Calls() {
        QFile file(log_);
        const QString calls = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        QFile::remove(log_);
        return calls;
    }

    QTemporaryDir bin_;
    QString log_;
    ScopedEnvironment environment_;
    LinuxPlatformServices services_;
};

struct ToolCase {
    const char* what;
    int script;
    const char* name;
    const char* windowClass;  // the class that has a window ("" none; "pid" our own)
    const char* fileManager;  // xdg-mime's answer
    const char* browser;      // xdg-settings' answer
    bool ok;
    const char* searched;  // a search that must have been made
};

TEST_F(StoredScriptsWithTools, BringTheNamedApplicationToTheFront) {
    const std::vector<ToolCase> cases = {
        {"file manager of the desktop",
         kScriptRevealApplToFront,
         "FINDER",
         "org.gnome.Nautilus",
         "org.gnome.Nautilus.desktop",
         "",
         true,
         "--class org.gnome.Nautilus"},
        {"file manager by its short class",
         kScriptRevealApplToFront,
         "finder",
         "Nautilus",
         "org.gnome.Nautilus.desktop",
         "",
         true,
         "--class Nautilus"},
        {"a known file manager", kScriptRevealApplToFront, "FINDER", "thunar", "", "", true, "--class thunar"},
        {"no file manager window", kScriptRevealApplToFront, "FINDER", "", "", "", false, "--class nautilus"},
        {"the default browser",
         kScriptRevealApplToFront,
         "Safari",
         "firefox-esr",
         "",
         "firefox-esr.desktop",
         true,
         "--class firefox-esr"},
        {"the program itself", kScriptRevealApplToFront, "Velmora", "pid", "", "", true, "--pid"},
        {"any other class", kScriptRevealApplToFront, "gimp", "gimp", "", "", true, "--class gimp"},
        {"paste into the default browser",
         kScriptRevealApplToFrontAndPasteClipboard,
         "Safari",
         "chromium",
         "",
         "chromium.desktop",
         true,
         "--class chromium"},
        {"no browser window, no paste",
         kScriptRevealApplToFrontAndPasteClipboard,
         "Safari",
         "",
         "",
         "chromium.desktop",
         false,
         "--class chromium"},
    };
    for (const ToolCase& c : cases) {
        const bool own = QByteArray(c.windowClass) == "pid";
        environment_.Set("FAKE_CLASS", own ? QByteArray() : QByteArray(c.windowClass));
        environment_.Set("FAKE_PID", own ? QByteArray::number(QCoreApplication::applicationPid()) : QByteArray("none"));
        environment_.Set("FAKE_FILE_MANAGER", c.fileManager);
        environment_.Set("FAKE_BROWSER", c.browser);
        const QString result = services_.RunScript(c.script, {QString::fromLatin1(c.name)});
        const QString calls = Calls();
        EXPECT_EQ(result == QLatin1String("ok"), c.ok) << c.what << ": " << result.toStdString();
        EXPECT_TRUE(calls.contains(QString::fromLatin1(c.searched))) << c.what << "\n" << calls.toStdString();
        EXPECT_EQ(calls.contains(QStringLiteral("xdotool windowactivate 4242")), c.ok) << c.what << "\n"
                                                                                       << calls.toStdString();
        const bool pasted = calls.contains(QStringLiteral("xdotool key --clearmodifiers ctrl+v"));
        EXPECT_EQ(pasted, c.ok && c.script == kScriptRevealApplToFrontAndPasteClipboard) << c.what << "\n"
                                                                                         << calls.toStdString();
        if (!c.ok) {
            EXPECT_TRUE(result.contains(QString::fromLatin1(c.name))) << result.toStdString();
        }
    }
}

}  // namespace
