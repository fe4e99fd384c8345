#include "platform/QtPlatformServices.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include "platform/WindowStacking.h"

namespace velmora::platform {

namespace {

QString DialogTitle() {
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Velmora") : name;
}

}  // namespace

void QtPlatformServices::Beep() { QApplication::beep(); }

bool QtPlatformServices::CommandKeyDown() {
    // Qt maps the Command key of macOS to Qt::ControlModifier.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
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
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == update;
}

void QtPlatformServices::OpenUrl(const QUrl& url) { QDesktopServices::openUrl(url); }

void QtPlatformServices::SetClipboardText(const QString& text) {
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

QString QtPlatformServices::ClipboardText() { return QGuiApplication::clipboard()->text(QClipboard::Clipboard); }

}  // namespace velmora::platform
