#include "ui/UrlAlert.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

#include "platform/PlatformServices.h"
#include "platform/WindowStacking.h"
#include "ui/FindWindow.h"
#include "ui/MenuBar.h"

namespace velmora::ui {

AlertIcon::AlertIcon(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
}

void AlertIcon::paintEvent(QPaintEvent* /*event*/) {
    const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this);
    const int side = qMin(width(), height());
    QPainter painter(this);
    painter.drawPixmap(QPoint(0, 0), icon.pixmap(QSize(side, side), devicePixelRatioF()));
}

UrlAlert* UrlAlert::Instance(QWidget* parent) {
    if (UrlAlert* alert = FindWindow<UrlAlert>()) return alert;
    return new UrlAlert(parent);
}

void UrlAlert::Show(QWidget* parent) { Instance(parent)->exec(); }

UrlAlert::UrlAlert(QWidget* parent) : QDialog(parent, Qt::Sheet) {
    setObjectName(QStringLiteral("UrlAlert"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Alert"));
    setFixedSize(334, 80);
    setSizeGripEnabled(false);

    noteIcon = new AlertIcon(this);
    noteIcon->setObjectName(QStringLiteral("noteIcon"));
    noteIcon->setGeometry(18, 8, 49, 51);

    messageLabel = new QLabel(QStringLiteral("URL doesn't start by \"http://\""), this);
    messageLabel->setObjectName(QStringLiteral("messageLabel"));
    messageLabel->setGeometry(81, 20, 221, 20);
    messageLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette black = messageLabel->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    messageLabel->setPalette(black);

    closeButton = new QPushButton(QStringLiteral("close"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setGeometry(127, 49, 80, 20);
    closeButton->setAutoDefault(false);
    closeButton->setDefault(false);
    MenuBar::Instance()->ShareShortcuts(this);
    connect(closeButton, &QPushButton::clicked, this, &UrlAlert::CloseClicked);
}

void UrlAlert::CloseClicked() { accept(); }

void UrlAlert::reject() {}

void UrlAlert::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!opened_) {
        opened_ = true;
        // Brings the program itself to the front.
        platform::Platform().RunScript(platform::StoredScript::BringToFront, platform::ScriptTarget::ThisProgram);
    }
    // The program's front window is this one, in front of the panel too.
    platform::KeepInFrontOfPanel(this);
}

}  // namespace velmora::ui
