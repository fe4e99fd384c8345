/*
 * Asks for the base address in a window-modal dialog that only its ok button closes. The field
 * starts with the stored g_URLimage; ok writes the text back, notes in g_alertURLerror whether its
 * beginning is unacceptable, and ends exec(). Show returns only then, so its caller can read both
 * values at once. The window is deleted after closing, and the next Show builds one with the
 * current address.
 */
#include "ui/WindURL.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

#include "platform/PlatformServices.h"
#include "platform/WindowStacking.h"
#include "settings/Globals.h"
#include "settings/Preferences.h"
#include "ui/MenuBar1.h"

namespace velmora::ui {

namespace prefs = velmora::preferences;

namespace {
QPointer<WindURL>& Current() {
    static QPointer<WindURL> current;
    return current;
}
}  // namespace

WindURL* WindURL::Instance(QWidget* parent) {
    if (!Current()) Current() = new WindURL(parent);
    return Current();
}

void WindURL::Show(QWidget* parent) {
    WindURL* window = Instance(parent);
    window->exec();
}

WindURL::WindURL(QWidget* parent) : QDialog(parent, Qt::Sheet) {
    setObjectName(QStringLiteral("WindURL"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Untitled"));
    setFixedSize(311, 95);
    setSizeGripEnabled(false);

    StaticText1 = new QLabel(QStringLiteral("Enter the base URL of your picture :"), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(7, 8, 297, 20);
    QFont bold = font();
    bold.setPixelSize(10);
    bold.setBold(true);
    StaticText1->setFont(bold);
    StaticText1->setAlignment(Qt::AlignCenter);
    QPalette black = StaticText1->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    StaticText1->setPalette(black);

    EditField1 = new QLineEdit(this);
    EditField1->setObjectName(QStringLiteral("EditField1"));
    EditField1->setGeometry(15, 33, 276, 22);
    EditField1->setFrame(true);
    EditField1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    PushButton1 = new QPushButton(QStringLiteral("ok"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(214, 62, 80, 20);
    // With no default button, Return in the field does not confirm the address.
    PushButton1->setAutoDefault(false);
    PushButton1->setDefault(false);
    // Fills EditField1, so the field must have been made before.
    PushButton1_Open();
    MenuBar1::Instance()->ShareShortcuts(this);
    connect(PushButton1, &QPushButton::clicked, this, &WindURL::PushButton1_Action);
}

bool WindURL::AcceptableAddress(const QString& address) {
    return address.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
           address.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
}

void WindURL::PushButton1_Open() { EditField1->setText(prefs::g_URLimage); }

void WindURL::PushButton1_Action() {
    prefs::g_URLimage = EditField1->text();
    // The typed text is judged, then completed: "pics" sets the flag and is stored as "pics/"; an
    // empty field sets it too and is stored as "/".
    Globals::g_alertURLerror = !AcceptableAddress(prefs::g_URLimage);
    if (!prefs::g_URLimage.endsWith(QLatin1Char('/'))) prefs::g_URLimage += QLatin1Char('/');
    accept();
}

void WindURL::reject() {}

void WindURL::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!opened_) {
        opened_ = true;
        // Brings the program itself to the front.
        platform::Platform().RunScript(platform::kScriptRevealApplToFront, {QCoreApplication::applicationName()});
    }
    // The program's front window is this one, in front of the panel too.
    platform::KeepInFrontOfPanel(this);
}

void WindURL::mousePressEvent(QMouseEvent* event) {
    // Presses that no child handles arrive here, so a click beside the controls just beeps.
    platform::Platform().Beep();
    event->accept();
}

}  // namespace velmora::ui
