/*
 * Shows one shared window with the splash picture and the version line, both as the start-up
 * splash and as the About window. The constructor builds it and fills in the text; the first
 * showEvent reads Globals::splash to choose between a three-second timer and staying open.
 * Timer1_Action then sets that flag and hides the window, while a click or Escape just hides it,
 * so the same object can be shown again.
 */
#include "ui/WindAbout.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <velmora/Version.h>

#include "platform/WindowStacking.h"
#include "settings/Globals.h"
#include "ui/MenuBar1.h"
#include "ui/splashScreen.h"

namespace velmora::ui {

namespace {
QPointer<WindAbout>& Shared() {
    // A QPointer turns null when the window is deleted, so Instance makes a new one and Existing
    // reports none.
    static QPointer<WindAbout> shared;
    return shared;
}
}  // namespace

WindAbout* WindAbout::Instance() {
    if (!Shared()) Shared() = new WindAbout();
    return Shared();
}

WindAbout* WindAbout::Existing() { return Shared(); }

WindAbout::WindAbout() : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("WindAbout"));
    setWindowTitle(QStringLiteral("Untitled"));
    setModal(true);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    resize(700, 205);
    setSizeGripEnabled(false);

    const QPixmap picture = splashScreen::splashScreen();
    // Without a picture the palette is left alone and hasBackground_ stays false.
    if (!picture.isNull()) {
        QPalette palette = this->palette();
        palette.setBrush(QPalette::Window, QBrush(picture));
        setPalette(palette);
        setAutoFillBackground(true);
        hasBackground_ = true;
    }

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(3000);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &WindAbout::Timer1_Action);

    StaticText2 = new QLabel(QStringLiteral("Label:"), this);
    StaticText2->setObjectName(QStringLiteral("StaticText2"));
    StaticText2->setGeometry(49, 181, 611, 22);
    StaticText2->setAlignment(Qt::AlignCenter);
    StaticText2->setTextFormat(Qt::PlainText);
    QFont geneva(QStringLiteral("Geneva"));
    geneva.setPixelSize(10);
    geneva.setBold(false);
    geneva.setItalic(false);
    StaticText2->setFont(geneva);
    QPalette white = StaticText2->palette();
    white.setColor(QPalette::WindowText, QColor(255, 255, 255));
    StaticText2->setPalette(white);
    StaticText2->setWordWrap(false);
    // Replaces the label's first text, so StaticText2 must exist by now.
    StaticText2_Open();
    MenuBar1::Instance()->ShareShortcuts(this);
}

QString WindAbout::VersionLine(const QString& packageInfo, int major, int minor, int revision, int nonRelease,
                               const QString& longVersion) {
    QString preRelease;
    if (nonRelease != 0) preRelease = QStringLiteral(" beta") + QString::number(nonRelease);
    // For example, P, 1, 2, 3, 4 and L give "P - v1.2.3 beta4 - L"; with 0 for nonRelease, "P -
    // v1.2.3 - L".
    return packageInfo + QStringLiteral(" - v") + QString::number(major) + QLatin1Char('.') +
           QString::number(minor) + QLatin1Char('.') + QString::number(revision) + preRelease +
           QStringLiteral(" - ") + longVersion;
}

void WindAbout::StaticText2_Open() {
    StaticText2->setText(VersionLine(QString::fromUtf8(version::PackageInfo), version::MajorVersion,
                                     version::MinorVersion, version::BugVersion, version::NonReleaseVersion,
                                     QString::fromUtf8(version::LongVersion)));
}

void WindAbout::Timer1_Action() {
    Globals::splash = true;
    hide();
}

void WindAbout::reject() { hide(); }

void WindAbout::showEvent(QShowEvent* event) {
    platform::KeepInFrontOfPanel(this);
    QDialog::showEvent(event);
    // Later showings leave the timer alone: the choice is made once per window object.
    if (opened_) return;
    opened_ = true;
    // The first opening decides: the start-up splash goes away by itself,
    // the About window stays until clicked.
    if (!Globals::splash) {
        Timer1->start();
    } else {
        Timer1->stop();
    }
}

void WindAbout::mousePressEvent(QMouseEvent* event) {
    // A timer that is already running is not stopped here, so Globals::splash is still set when it
    // ends.
    hide();
    event->accept();
}

}  // namespace velmora::ui
