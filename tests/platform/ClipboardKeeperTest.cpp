// Keeping the clipboard after the program ends: which keeper is chosen, and
// that the keeper receives the text on its standard input.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "platform/ClipboardKeeper.h"

using velmora::platform::ChooseClipboardKeeper;
using velmora::platform::ClipboardHandOver;
using velmora::platform::KeeperPlan;

namespace {

// Tests how a way of keeping copied text is chosen, and how the chosen keeper process is started.
// Each ChoiceCase row pairs the inputs of ChooseClipboardKeeper with the plan expected from them,
// and what names the row in a failure. The later tests hand plans of their own to StartKeeper and
// judge it by its return value and, where a process really runs, by the file that process writes.
struct ChoiceCase {
    const char* what;
    const char* platform;
    bool manager;
    bool xclip;
    const char* own;
    ClipboardHandOver how;
    const char* program;
    QStringList arguments;
};

TEST(ClipboardKeeper, ChoosesTheWayTheTextSurvives) {
    const QStringList xclipArguments = {
        QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-in")};
    // Under Wayland wl-copy serves the caption from the start, so no keeper
    // is chosen at the end, whatever X11 says (Xwayland's window manager
    // owns CLIPBOARD_MANAGER and keeps nothing).
    const std::vector<ChoiceCase> cases = {
        {"X11 with a clipboard manager", "xcb", true, true, "/k", ClipboardHandOver::Manager, "", {}},
        {"X11 with xclip", "xcb", false, true, "/k", ClipboardHandOver::Keeper, "/usr/bin/xclip", xclipArguments},
        {"X11 with neither", "xcb", false, false, "/k", ClipboardHandOver::Keeper, "/k", {}},
        {"X11 with nothing at all", "xcb", false, false, "", ClipboardHandOver::Nothing, "", {}},
        {"Wayland", "wayland", false, true, "/k", ClipboardHandOver::Nothing, "", {}},
        {"Wayland with an X11 manager", "wayland-egl", true, true, "/k", ClipboardHandOver::Nothing, "", {}},
        {"offscreen", "offscreen", false, true, "/k", ClipboardHandOver::Nothing, "", {}},
        {"macOS", "cocoa", false, true, "/k", ClipboardHandOver::Nothing, "", {}},
        {"Windows", "windows", false, true, "/k", ClipboardHandOver::Nothing, "", {}},
    };
    for (const ChoiceCase& c : cases) {
        // Replaces the search for tools: only the name xclip is ever found, and only where the row
        // allows it; the empty string means not found. With no manager and no xclip the plan must
        // thus fall to own: "/k" becomes the program, while an empty own gives Nothing.
        const auto find = [&c](const QString& tool) {
            if (tool == QLatin1String("xclip") && c.xclip) return QStringLiteral("/usr/bin/xclip");
            return QString();
        };
        const KeeperPlan plan =
            ChooseClipboardKeeper(QString::fromLatin1(c.platform), c.manager, find, QString::fromLatin1(c.own));
        EXPECT_EQ(plan.how, c.how) << c.what;
        EXPECT_EQ(plan.program, QString::fromLatin1(c.program)) << c.what;
        EXPECT_EQ(plan.arguments, c.arguments) << c.what;
    }
}

// The keeper runs beside the test, so its file is polled for. A file longer than size is returned
// whole, so the caller's comparison still catches surplus bytes.
QByteArray WaitForFile(const QString& path, qsizetype size) {
    QDeadlineTimer guard(20000);
    while (!guard.hasExpired()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            if (bytes.size() >= size) return bytes;
        }
        QThread::msleep(20);
    }
    // Also reached when the file exists but stays too short; the marker then stands in the failure
    // message.
    return "<nothing arrived>";
}

TEST(ClipboardKeeper, TheKeeperReadsTheTextOnItsStandardInput) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("kept"));
    KeeperPlan plan;
    plan.how = ClipboardHandOver::Keeper;
    // After the script, sh takes "keeper" as $0 and out as $1, so $# is 1. The script fills a
    // .part file and renames it at the end, so the polled path never shows half the output.
    plan.program = QStringLiteral("/bin/sh");
    // Writes its standard input, then its argument count, so that the text
    // is seen not to be an argument.
    plan.arguments = {QStringLiteral("-c"),
                      QStringLiteral("cat > \"$1.part\"; printf '|%s' \"$#\" >> \"$1.part\"; mv \"$1.part\" \"$1\""),
                      QStringLiteral("keeper"),
                      out};
    // A shell that expanded this text would change the $(id) and the quotes; the ü shows that
    // UTF-8 is sent.
    const QString caption = QStringLiteral("Nom de l'image: a b.jpg\rAppareil: $(id) ü \"x\"");
    ASSERT_NE(velmora::platform::StartKeeper(plan, caption), 0);
    const QByteArray expected = caption.toUtf8() + "|1";
    EXPECT_EQ(WaitForFile(out, expected.size()), expected);
}

TEST(ClipboardKeeper, NothingIsStartedWithoutAKeeper) {
    // A default plan and a Manager plan both yield 0: with a manager there is no process to start.
    EXPECT_EQ(velmora::platform::StartKeeper(KeeperPlan{}, QStringLiteral("text")), 0);
    KeeperPlan manager;
    manager.how = ClipboardHandOver::Manager;
    EXPECT_EQ(velmora::platform::StartKeeper(manager, QStringLiteral("text")), 0);
}

TEST(ClipboardKeeper, TheProgramsOwnKeeperIsFound) {
    const QString keeper = velmora::platform::OwnKeeperPath();
    ASSERT_FALSE(keeper.isEmpty());
    EXPECT_TRUE(keeper.endsWith(QStringLiteral("/velmora-clipboard-keeper")));
    EXPECT_TRUE(QFileInfo(keeper).isExecutable());
}

}  // namespace
