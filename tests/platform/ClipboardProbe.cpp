// velmora_clipboard_probe: a program that does what Velmora does when it
// quits right after a cut: it puts its standard input on the clipboard
// through the platform services, asks them to keep it, and ends.
#include <QApplication>
#include <QFile>

#include "platform/PlatformServices.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) return 2;
    const QString text = QString::fromUtf8(input.readAll());
    velmora::platform::Platform().SetClipboardText(text);
    if (velmora::platform::Platform().ClipboardText() != text) return 3;
    velmora::platform::Platform().KeepClipboardAfterExit();
    return 0;
}
