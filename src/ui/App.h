// The application object: start-up, quit, files handed over by the desktop
// and the two menu commands of the application.
#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <vector>

#include "settings/Preferences.h"

namespace velmora::ui {

class MenuBar;

class App : public QApplication {
    Q_OBJECT
public:
    App(int& argc, char** argv);
    ~App() override;

    // The running application object, or nullptr.
    static App* Instance();

    // Start-up handler: runs once, when the event loop starts. Settings,
    // preferences file, main window, splash; files handed over before it
    // ran are read after it.
    void Open();
    // Quit handler: writes the preferences file (once the start-up handler
    // has read it) and, for a quit that did not pass QuitProgram, hands the
    // clipboard over. Runs once per run.
    void Close();
    // The session manager asks for the program's data before the session
    // ends: the preferences file is written now, without a message. False
    // when it could not be.
    bool CommitData();
    // A file or folder handed over by the desktop (open-document route),
    // by its path in the file system's bytes (a name that is not UTF-8
    // stays the name it is) or by its name in Qt's text.
    void OpenDocument(const std::filesystem::path& path);
    void OpenDocument(const QString& path);
    // The About item: shows the shared About window.
    void ShowAbout();
    // The "Read EXIF datas..." item: the open dialog, then intake.
    void ChooseAndReadPicture();
    // Binds the application's handlers to the menu items by item name.
    void BindMenuActions(MenuBar& menuBar);

    // The ordinary quit: every way of quitting comes here. afterCut marks
    // the quit of the quick cut-and-quit mode.
    void QuitProgram(bool afterCut = false);
    // The system asks the program to end (a quit signal, the session's
    // end): the quit, once, and nothing that waits for the user. A request
    // that comes while the quit's message box is up ends that box.
    void QuitAtSystemRequest();
    // A setting changed: the preferences file is written now, so that no
    // way of ending loses the change (a display or compositor that goes
    // away ends the program with exit(), without a quit). While the URL
    // window is up the write waits: it follows the window's end. A write
    // that fails shows the message once a run.
    void StoreChangedSettings();

    // The program's settings: the start values until the start-up handler
    // has read the preferences file, then what it read, as the main window
    // changes them.
    preferences::Settings& CurrentSettings() { return settings_; }

    // True once a quit has been asked for.
    bool Quitting() const { return quitting_; }

    // Notes that this run put a caption on the clipboard.
    void NoteClipboardWritten() { clipboardWritten_ = true; }

    // Replaces the step that ends the event loop (tests record the quit and
    // run the quit handler themselves). An empty function restores it.
    void SetQuitStep(std::function<void()> step);

protected:
    bool event(QEvent* event) override;

private:
    void HandOverClipboard(bool afterCut);
    // Writes the settings to the preferences file; false when it could not.
    bool StoreSettings() const;
    // The settings could not be stored at quit: a message box for a quit
    // by the user, a line on standard error for one the system asked for.
    void ReportUnsavedAtQuit();
    preferences::Settings settings_;
    QString preferencesFile_;
    bool opened_ = false;
    bool closed_ = false;
    bool quitting_ = false;
    bool systemQuit_ = false;
    bool unsavedBoxShown_ = false;
    bool unsavedChangeShown_ = false;
    bool clipboardWritten_ = false;
    std::vector<std::filesystem::path> pending_;
    std::function<void()> quitStep_;
};

}  // namespace velmora::ui
