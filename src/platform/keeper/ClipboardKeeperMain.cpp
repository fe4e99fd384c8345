// velmora-clipboard-keeper: keeps a text on the clipboard after Velmora has
// ended, for desktops without a clipboard manager. Reads the text on its
// standard input, owns the clipboard with it, and ends as soon as another
// program takes the clipboard over.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

int main(int argc, char** argv) {
    // Never a visible window and no session management of its own.
    QGuiApplication::setDesktopSettingsAware(false);
    QGuiApplication app(argc, argv);

    constexpr qint64 kMaxBytes = 16 * 1024 * 1024;
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) return 1;
    const QByteArray bytes = input.read(kMaxBytes);
    if (bytes.isEmpty()) return 0;

    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QString::fromUtf8(bytes), QClipboard::Clipboard);
    if (!clipboard->ownsClipboard()) return 1;

    QObject::connect(clipboard, &QClipboard::dataChanged, &app, [clipboard] {
        if (!clipboard->ownsClipboard()) QCoreApplication::quit();
    });
    return app.exec();
}
