// What the end-to-end tests ask of KWin beside the program:
//   velmora_kwin_test_tool query BODY     runs BODY as a KWin script and
//                                         prints what it answers through
//                                         velmoraAnswer(text)
//   velmora_kwin_test_tool hold-ctrl      holds Ctrl on a keyboard of KWin's
//                                         fake input: prints "pressed" once it
//                                         is down, lets go when standard input
//                                         closes
//   velmora_kwin_test_tool keyboard       gives the seat a keyboard of KWin's
//                                         fake input until standard input
//                                         closes, as a real one would stay
// Exit status 0, or 1 when KWin does not answer or offers no keyboard.
#include <QCoreApplication>
#include <QThread>

#include <cstdio>

#include <linux/input-event-codes.h>

#include "platform/kwin/KWinScript.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments == QStringList{QStringLiteral("keyboard")}) {
        velmora::kwin::FakeKeyboard keyboard;
        // The device appears with its first event: a Shift, which types nothing.
        keyboard.Key(KEY_LEFTSHIFT, true);
        keyboard.Key(KEY_LEFTSHIFT, false);
        if (!keyboard.Flush()) return 1;
        std::puts("ready");
        std::fflush(stdout);
        while (std::fgetc(stdin) != EOF) {
        }
        return 0;
    }
    if (arguments == QStringList{QStringLiteral("hold-ctrl")}) {
        velmora::kwin::FakeKeyboard keyboard;
        // The seat gains a keyboard with this one: the focused window binds
        // it a moment later, and would miss a press sent at once.
        if (!keyboard.Flush()) return 1;
        QThread::msleep(300);
        keyboard.Key(KEY_LEFTCTRL, true);
        if (!keyboard.Flush()) return 1;
        std::puts("pressed");
        std::fflush(stdout);
        // Held for as long as the test needs it, however slow the machine.
        while (std::fgetc(stdin) != EOF) {
        }
        keyboard.Key(KEY_LEFTCTRL, false);
        return keyboard.Flush() ? 0 : 1;
    }
    if (arguments.size() != 2) return 64;
    if (arguments[0] == QLatin1String("query")) {
        const std::optional<QString> answer =
            velmora::kwin::RunScript(arguments[1], QStringLiteral("velmora-test-query"), true);
        if (!answer) return 1;
        std::puts(answer->toUtf8().constData());
        return 0;
    }
    return 64;
}
