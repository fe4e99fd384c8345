// velmora_clipboard_probe: a program that does what Velmora does when it
// quits right after a cut: it puts its standard input on the clipboard
// through the platform services, asks them to keep it, and ends (exit code 4
// when it still owns the clipboard then: no keeper took it over).
//   velmora_clipboard_probe              keep the text read on stdin
//   velmora_clipboard_probe --manager    print 1 when a clipboard manager
//                                        runs, else 0
#include <QApplication>
#include <QClipboard>
#include <QFile>

#include <cstdio>
#include <cstring>

#include "platform/PlatformServices.h"
#include "platform/linux/X11Clipboard.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--manager") == 0) {
        std::printf("%d\n", velmora::platform::X11ClipboardManagerPresent() ? 1 : 0);
        return 0;
    }
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) return 2;
    const QString text = QString::fromUtf8(input.readAll());
    velmora::platform::Platform().SetClipboardText(text);
    if (velmora::platform::Platform().ClipboardText() != text) return 3;
    velmora::platform::Platform().KeepClipboardAfterExit();
    // Handed over before the program ends: a keeper serves the text now.
    if (QGuiApplication::clipboard()->ownsClipboard()) return 4;
    return 0;
}
