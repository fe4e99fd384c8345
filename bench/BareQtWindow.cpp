// The start-up yardstick for the desktop program: the least a Qt Widgets
// program of its kind does before its window is on screen. A window of the
// main window's size with three labels and a read-only text field, which
// quits as soon as it has painted once.

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QPlainTextEdit>
#include <QWidget>

namespace {

class QuitOnFirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !quitting_) {
            quitting_ = true;
            // After this paint has been delivered and flushed.
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool quitting_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.setFixedSize(196, 198);

    QLabel title(QStringLiteral("Drag an EXIF/JPEG Image here"), &window);
    title.setGeometry(0, 4, 196, 20);
    title.setAlignment(Qt::AlignCenter);
    QLabel name(&window);
    name.setGeometry(0, 23, 196, 20);
    QLabel error(&window);
    error.setGeometry(0, 115, 196, 17);

    QPlainTextEdit field(&window);
    field.setGeometry(24, 44, 152, 68);
    field.setReadOnly(true);
    field.setPlainText(QStringLiteral("Nom de l'image: IMG_0042.JPG\nAppareil: Canon EOS 20D"));

    QuitOnFirstPaint quitter;
    window.installEventFilter(&quitter);
    window.show();
    return QApplication::exec();
}
