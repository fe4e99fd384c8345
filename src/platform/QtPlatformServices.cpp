#include "platform/QtPlatformServices.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "platform/WindowStacking.h"

namespace velmora::platform {

namespace {

// The Command key (Ctrl) as the program's own key events show it.
//
// Qt's key state (queryKeyboardModifiers) asks the display server where it
// can: X11, and so also a program through Xwayland, tells the keyboard's
// state whatever window has the focus. Under Wayland a program learns the
// keyboard only while one of its windows has the keyboard focus, and Qt
// keeps the state that its input events carry; the press of Ctrl itself
// comes with the state before it, so a Ctrl that is held and nothing else
// typed is seen only from that press. This watch keeps it, until the key is
// released or the program loses the keyboard (the compositor sends no
// release then).
class CommandKeyWatch final : public QObject {
public:
    bool held = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Control) held = event->type() == QEvent::KeyPress;
            break;
        case QEvent::ApplicationDeactivate: held = false; break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }
};

QPointer<CommandKeyWatch>& Watch() {
    static QPointer<CommandKeyWatch> watch;
    return watch;
}

// From the start of every application object on, before its first event.
void StartCommandKeyWatch() {
    auto* watch = new CommandKeyWatch();
    watch->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watch);
    Watch() = watch;
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartCommandKeyWatch)

namespace {

QString DialogTitle() {
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Velmora") : name;
}

}  // namespace

void QtPlatformServices::Beep() { QApplication::beep(); }

bool QtPlatformServices::CommandKeyDown() {
    // Qt maps the Command key of macOS to Qt::ControlModifier.
    if (QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier)) return true;
    const CommandKeyWatch* watch = Watch();
    return watch != nullptr && watch->held;
}

void QtPlatformServices::ShowMessage(const QString& text) {
    QMessageBox box(QMessageBox::Information, DialogTitle(), text, QMessageBox::Ok, DialogParent());
    box.setObjectName(QStringLiteral("velmoraMessage"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtPlatformServices::AskToUpdate(const QString& message, const QString& explanation) {
    QMessageBox box(QMessageBox::Warning, DialogTitle(), message, QMessageBox::NoButton, DialogParent());
    box.setObjectName(QStringLiteral("velmoraUpdateOffer"));
    // The offered version comes from the network: shown as it is, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(explanation);
    QPushButton* update = box.addButton(QStringLiteral("Update"), QMessageBox::AcceptRole);
    QPushButton* no = box.addButton(QStringLiteral("No"), QMessageBox::RejectRole);
    box.setDefaultButton(update);
    // Escape, or closing the box by its window frame, then counts as "No" and the result is false.
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == update;
}

void QtPlatformServices::OpenUrl(const QUrl& url) { QDesktopServices::openUrl(url); }

void QtPlatformServices::SetClipboardText(const QString& text) {
    // Names the ordinary clipboard, not the X11 mouse selection, which is a separate mode in Qt.
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

QString QtPlatformServices::ClipboardText() { return QGuiApplication::clipboard()->text(QClipboard::Clipboard); }

}  // namespace velmora::platform
