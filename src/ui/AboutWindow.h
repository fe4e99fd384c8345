// The About window: the splash picture with the version line. At start it
// is the splash that goes away by itself; from the About item it stays
// until clicked.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QTimer;

namespace velmora::ui {

class AboutWindow : public QDialog {
    Q_OBJECT
public:
    // The one About window, shown or hidden; made on the first call.
    static AboutWindow* Instance();
    // The shared window when one exists, else nullptr (nothing is made).
    static AboutWindow* Existing();
    // The start-up splash: the shared window, shown, going away by itself
    // after 3 seconds unless it has been opened before.
    static void ShowSplash();

    AboutWindow();

    // "P - vM.m.r betaN - L"; no " beta" part when nonRelease is 0.
    static QString VersionLine(
        const QString& packageInfo, int major, int minor, int revision, int nonRelease, const QString& longVersion);

    void ShowVersionLine();
    void SplashTimeUp();

    QTimer* splashTimer = nullptr;
    QLabel* versionLine = nullptr;
    // True once the start-up splash has gone by its timer, and for a window
    // that never was the splash.
    bool SplashOver() const { return !splash_; }
    // True when the window has its splash picture as background.
    bool HasBackground() const { return hasBackground_; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool opened_ = false;
    bool splash_ = false;
    bool hasBackground_ = false;
};

}  // namespace velmora::ui
