/*
 * Shows one frameless, modal window in two roles: a splash that hides itself after three seconds,
 * and an About box that stays until dismissed. ShowSplash marks the window before showing it, and
 * the first showEvent reads that mark to choose whether the timer runs. The timer, a click and
 * reject() only hide the window, so that Instance() can find and reuse it.
 */
#include "ui/AboutWindow.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <velmora/Version.h>

#include "platform/WindowStacking.h"
#include "ui/FindWindow.h"
#include "ui/MenuBar.h"
#include "ui/SplashPicture.h"

namespace velmora::ui {

AboutWindow* AboutWindow::Instance() {
    if (AboutWindow* window = Existing()) return window;
    return new AboutWindow();
}

AboutWindow* AboutWindow::Existing() { return FindWindow<AboutWindow>(); }

void AboutWindow::ShowSplash() {
    AboutWindow* window = Instance();
    // Must be set before show(), since showEvent reads it. Once the window has been opened the
    // mark stays as it is, and no countdown starts.
    if (!window->opened_) window->splash_ = true;
    window->show();
}

AboutWindow::AboutWindow() : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("AboutWindow"));
    setWindowTitle(QStringLiteral("Untitled"));
    setModal(true);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    resize(700, 205);
    setSizeGripEnabled(false);

    const QPixmap picture = splash::SplashPicture();
    // With a null picture the window keeps its ordinary palette and HasBackground() stays false.
    if (!picture.isNull()) {
        QPalette palette = this->palette();
        palette.setBrush(QPalette::Window, QBrush(picture));
        setPalette(palette);
        setAutoFillBackground(true);
        hasBackground_ = true;
    }

    splashTimer = new QTimer(this);
    splashTimer->setObjectName(QStringLiteral("splashTimer"));
    splashTimer->setSingleShot(true);
    splashTimer->setInterval(3000);
    splashTimer->setTimerType(Qt::PreciseTimer);
    connect(splashTimer, &QTimer::timeout, this, &AboutWindow::SplashTimeUp);

    versionLine = new QLabel(QStringLiteral("Label:"), this);
    versionLine->setObjectName(QStringLiteral("versionLine"));
    versionLine->setGeometry(49, 181, 611, 22);
    versionLine->setAlignment(Qt::AlignCenter);
    versionLine->setTextFormat(Qt::PlainText);
    QFont geneva(QStringLiteral("Geneva"));
    geneva.setPixelSize(10);
    geneva.setBold(false);
    geneva.setItalic(false);
    versionLine->setFont(geneva);
    QPalette white = versionLine->palette();
    white.setColor(QPalette::WindowText, QColor(255, 255, 255));
    versionLine->setPalette(white);
    versionLine->setWordWrap(false);
    ShowVersionLine();
    MenuBar::Instance()->ShareShortcuts(this);
}

// With "P", 1, 2, 3, 4 and "L" this gives "P - v1.2.3 beta4 - L"; with nonRelease 0 it gives "P -
// v1.2.3 - L".
QString AboutWindow::VersionLine(
    const QString& packageInfo, int major, int minor, int revision, int nonRelease, const QString& longVersion) {
    QString preRelease;
    if (nonRelease != 0) preRelease = QStringLiteral(" beta") + QString::number(nonRelease);
    return packageInfo + QStringLiteral(" - v") + QString::number(major) + QLatin1Char('.') + QString::number(minor) +
           QLatin1Char('.') + QString::number(revision) + preRelease + QStringLiteral(" - ") + longVersion;
}

void AboutWindow::ShowVersionLine() {
    versionLine->setText(VersionLine(QString::fromUtf8(version::PackageInfo),
                                     version::MajorVersion,
                                     version::MinorVersion,
                                     version::BugVersion,
                                     version::NonReleaseVersion,
                                     QString::fromUtf8(version::LongVersion)));
}

// The one place that clears splash_: a click hides the splash early but leaves the timer running,
// so SplashOver() turns true only when it fires.
void AboutWindow::SplashTimeUp() {
    splash_ = false;
    hide();
}

// Replaces QDialog's version, so Escape hides the window without setting a result or emitting
// finished().
void AboutWindow::reject() { hide(); }

void AboutWindow::showEvent(QShowEvent* event) {
    platform::KeepInFrontOfPanel(this);
    QDialog::showEvent(event);
    // Later openings stop here, so a window reopened from the menu never starts the countdown.
    if (opened_) return;
    opened_ = true;
    // The first opening decides: the start-up splash goes away by itself,
    // the About window stays until clicked.
    if (splash_) {
        splashTimer->start();
    } else {
        splashTimer->stop();
    }
}

void AboutWindow::mousePressEvent(QMouseEvent* event) {
    hide();
    event->accept();
}

}  // namespace velmora::ui
