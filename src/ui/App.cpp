#include "ui/App.h"

#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QFile>
#include <QFileOpenEvent>

#include <cstdio>

#include "intake/Intake.h"
#include "platform/PlatformServices.h"
#include "platform/WindowStacking.h"
#include "settings/Preferences.h"
#include "ui/AppStyle.h"
#include "ui/FileTypes.h"
#include "ui/MenuBar.h"
#include "ui/AboutWindow.h"
#include "ui/MainWindow.h"
#include "ui/UrlWindow.h"
#include "update/VersionCheck.h"

namespace velmora::ui {

namespace prefs = velmora::preferences;

namespace {

const QString kSaveError = QStringLiteral("Error : Impossible to save preferences !!! (#2)");

}  // namespace

App::App(int& argc, char** argv) : QApplication(argc, argv) {
    // Outside macOS the menu bar stays in the main window: asking the
    // desktop for a global menu bar would open a D-Bus connection at every
    // start (and under X11 even try to launch a bus).
    if (QGuiApplication::platformName() != QStringLiteral("cocoa")) {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    }
    setStyle(new AppStyle());
    // The main window quits the program itself when it closes; the other
    // windows only hide or close.
    setQuitOnLastWindowClosed(false);
    connect(this, &QCoreApplication::aboutToQuit, this, &App::Close);
#ifndef QT_NO_SESSIONMANAGER
    connect(this, &QGuiApplication::commitDataRequest, this, [this] { CommitData(); });
#endif
}

App::~App() = default;

App* App::Instance() { return qobject_cast<App*>(QCoreApplication::instance()); }

void App::Open() {
    if (opened_) return;
    opened_ = true;
    {
        // The version-check client: made and released here, no request sent.
        update::VersionCheck versionCheck;
    }
    settings_ = prefs::Settings{};
    preferencesFile_ = prefs::PreferencesFilePath();
    switch (prefs::LoadPreferences(preferencesFile_, settings_)) {
    case prefs::LoadOutcome::Created: platform::Platform().Beep(); break;
    case prefs::LoadOutcome::NotCreated:
        platform::Platform().Beep();
        platform::Platform().ShowMessage(kSaveError);
        break;
    case prefs::LoadOutcome::Read:
    case prefs::LoadOutcome::NotTaken:
    case prefs::LoadOutcome::NoPlace: break;
    }

    // The main window takes its state from the settings just read.
    MainWindow* window = MainWindow::Instance();
    window->LoadControls();

    // Files handed over before start-up are read now. In the quick
    // cut-and-quit mode the first caption ends the program: then no window
    // needs to be shown at all, which keeps that start as short as it can be.
    const std::vector<std::vector<std::filesystem::path>> pending = std::move(pending_);
    pending_.clear();
    for (const std::vector<std::filesystem::path>& paths : pending) {
        if (quitting_) break;
        OpenDocuments(paths);
    }
    if (quitting_) return;
    window->show();
    platform::KeepPanelAboveOtherWindows(window);

    // In the quick cut-and-quit mode there is no splash.
    if (!(settings_.autoQuit && settings_.autoCut)) AboutWindow::ShowSplash();
}

void App::Close() {
    if (closed_) return;
    closed_ = true;
    // A quit that did not pass QuitProgram (the event loop ended by other
    // means) hands the clipboard over here; nobody asked for it by hand.
    if (!quitting_) {
        quitting_ = true;
        systemQuit_ = true;
        HandOverClipboard(false);
    }
    // Before the start-up handler read the file, the settings are only the
    // start values: the file is not the place for them.
    if (opened_ && !StoreSettings()) ReportUnsavedAtQuit();
}

void App::ReportUnsavedAtQuit() {
    if (!systemQuit_) {
        unsavedBoxShown_ = true;
        platform::Platform().ShowMessage(kSaveError);
        unsavedBoxShown_ = false;
    }
    // Also when a request of the system cut the box short.
    if (systemQuit_) std::fprintf(stderr, "velmora: %s\n", qPrintable(kSaveError));
}

bool App::CommitData() {
    // Nothing shown here: the session may be ending. A failure that remains
    // shows at the quit.
    if (!opened_ || closed_) return true;
    return StoreSettings();
}

bool App::StoreSettings() const { return prefs::StorePreferences(settings_, preferencesFile_); }

void App::StoreChangedSettings() {
    if (!opened_ || UrlWindow::IsOpen()) return;
    if (StoreSettings() || unsavedChangeShown_ || quitting_) return;
    unsavedChangeShown_ = true;
    platform::Platform().ShowMessage(kSaveError);
}

void App::OpenDocument(const std::filesystem::path& path) { OpenDocuments({path}); }

void App::OpenDocuments(const std::vector<std::filesystem::path>& paths) {
    if (!opened_) {
        // Handed over before start-up: read once the settings are known.
        pending_.push_back(paths);
        return;
    }
    std::vector<metadata::FileRef> pictures;
    for (const std::filesystem::path& path : paths) {
        if (quitting_) return;
        auto picture = intake::PictureAt(path);
        if (!picture) continue;
        if (settings_.everyPicture)
            pictures.push_back(std::move(*picture));
        else
            MainWindow::Instance()->TakePicture(std::move(*picture));
    }
    if (!pictures.empty()) MainWindow::Instance()->TakePictures(std::move(pictures));
}

void App::OpenDocument(const QString& path) {
    OpenDocument(std::filesystem::path(QFile::encodeName(path).toStdString()));
}

void App::ShowAbout() {
    AboutWindow* about = AboutWindow::Instance();
    about->show();
    about->raise();
    about->activateWindow();
}

void App::ChooseAndReadPicture() {
    // The dialog belongs to the floating panel, so that it shows in front of it.
    QStringList chosen;
    if (settings_.everyPicture) {
        chosen =
            QFileDialog::getOpenFileNames(platform::DialogParent(), QString(), QString(), FileTypes::DialogFilter());
    } else {
        chosen << QFileDialog::getOpenFileName(
            platform::DialogParent(), QString(), QString(), FileTypes::DialogFilter());
    }
    std::vector<std::filesystem::path> paths;
    for (const QString& path : chosen) paths.emplace_back(QFile::encodeName(path).toStdString());
    OpenDocuments(paths);
}

void App::BindMenuActions(MenuBar& menuBar) {
    if (QAction* about = menuBar.Item(QStringLiteral("about"))) {
        connect(about, &QAction::triggered, this, &App::ShowAbout, Qt::UniqueConnection);
    }
    if (QAction* read = menuBar.Item(QStringLiteral("readPicture"))) {
        connect(read, &QAction::triggered, this, [this] { ChooseAndReadPicture(); });
    }
    if (QAction* quit = menuBar.Item(QStringLiteral("quit"))) {
        connect(quit, &QAction::triggered, this, [this] { QuitProgram(); });
    }
}

void App::QuitProgram(bool afterCut) {
    if (quitting_) return;
    quitting_ = true;
    HandOverClipboard(afterCut);
    if (quitStep_) {
        quitStep_();
    } else {
        QCoreApplication::exit(0);
    }
}

void App::QuitAtSystemRequest() {
    systemQuit_ = true;
    if (!quitting_) {
        QuitProgram();
    } else if (unsavedBoxShown_) {
        // The box waits in an event loop of its own: ending the loops ends it.
        QCoreApplication::exit(0);
    }
}

void App::HandOverClipboard(bool afterCut) {
    // A clipboard on X11 and Wayland dies with its owner: hand the caption
    // over so that it outlives the program.
    if (afterCut || (clipboardWritten_ && QGuiApplication::clipboard()->ownsClipboard())) {
        platform::Platform().KeepClipboardAfterExit();
    } else if (clipboardWritten_) {
        platform::Platform().LetGoOfClipboard();
    }
}

void App::SetQuitStep(std::function<void()> step) { quitStep_ = std::move(step); }

bool App::event(QEvent* event) {
    // The toolkit's request to end: the session manager ends the session.
    if (event->type() == QEvent::Quit) {
        QuitAtSystemRequest();
        return true;
    }
    if (event->type() == QEvent::FileOpen) {
        auto* open = static_cast<QFileOpenEvent*>(event);
        OpenDocument(open->file());
        return true;
    }
    return QApplication::event(event);
}

}  // namespace velmora::ui
