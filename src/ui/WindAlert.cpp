/*
 * Shows a small window-modal alert with the platform's information icon and one close button. Show
 * makes or reuses the shared alert and runs it until the button calls accept(); WA_DeleteOnClose
 * then has it deleted after exec(), which empties the shared pointer, so the next Show builds a
 * new one.
 */
#include "ui/WindAlert.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

#include "platform/PlatformServices.h"
#include "platform/WindowStacking.h"
#include "ui/MenuBar1.h"

namespace velmora::ui {

namespace {
QPointer<WindAlert>& Current() {
    static QPointer<WindAlert> current;
    return current;
}
}  // namespace

AlertIconCanvas::AlertIconCanvas(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
}

void AlertIconCanvas::paintEvent(QPaintEvent* /*event*/) {
    const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this);
    // The largest square that fits: a 49 by 51 canvas asks for a 49 pixel icon, drawn from up to
    // 98 device pixels at a ratio of 2.
    const int side = qMin(width(), height());
    QPainter painter(this);
    painter.drawPixmap(QPoint(0, 0), icon.pixmap(QSize(side, side), devicePixelRatioF()));
}

WindAlert* WindAlert::Instance(QWidget* parent) {
    // parent counts only for a new alert; an existing one keeps its own.
    if (!Current()) Current() = new WindAlert(parent);
    return Current();
}

void WindAlert::Show(QWidget* parent) { Instance(parent)->exec(); }

WindAlert::WindAlert(QWidget* parent) : QDialog(parent, Qt::Sheet) {
    setObjectName(QStringLiteral("WindAlert"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Alert"));
    setFixedSize(334, 80);
    setSizeGripEnabled(false);

    Canvas1 = new AlertIconCanvas(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setGeometry(18, 8, 49, 51);

    StaticText1 = new QLabel(QStringLiteral("URL doesn't start by \"http://\""), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(81, 20, 221, 20);
    StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette black = StaticText1->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    StaticText1->setPalette(black);

    PushButton1 = new QPushButton(QStringLiteral("close"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(127, 49, 80, 20);
    PushButton1->setAutoDefault(false);
    PushButton1->setDefault(false);
    MenuBar1::Instance()->ShareShortcuts(this);
    connect(PushButton1, &QPushButton::clicked, this, &WindAlert::PushButton1_Action);
}

void WindAlert::PushButton1_Action() { accept(); }

// QDialog sends both Escape and the close box through reject(), so an empty body keeps the alert
// open; accept() does not pass through here.
void WindAlert::reject() {}

void WindAlert::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!opened_) {
        // Set once per alert object, so a later show event does not bring the program forward
        // again.
        opened_ = true;
        // Brings the program itself to the front.
        platform::Platform().RunScript(platform::kScriptRevealApplToFront, {QCoreApplication::applicationName()});
    }
    // The program's front window is this one, in front of the panel too.
    platform::KeepInFrontOfPanel(this);
}

}  // namespace velmora::ui
