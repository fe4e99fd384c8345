// A stand-in for the user's web browser in the end-to-end tests: one text
// field that keeps the focus, whose text is written to a file after every
// change. Usage: velmora_text_window_standin OUTPUT APP_ID
// The app id is its Wayland app id (the desktop file name) and, through
// Xwayland, its X11 class.
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QSaveFile>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const QString output = QFile::decodeName(argv[1]);
    const QString appId = QString::fromUtf8(argv[2]);
    QApplication::setApplicationName(appId);
    QApplication::setDesktopFileName(appId);
    QApplication app(argc, argv);

    QPlainTextEdit field;
    field.setWindowTitle(QStringLiteral("Stand-in browser"));
    field.resize(400, 200);
    QObject::connect(&field, &QPlainTextEdit::textChanged, [&] {
        QSaveFile file(output);
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write(field.toPlainText().toUtf8());
        file.commit();
    });
    field.show();
    return app.exec();
}
