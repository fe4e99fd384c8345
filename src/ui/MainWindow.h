// The main window: a small floating panel that takes pictures by drop and
// shows their name, their caption and the error line, with the caption
// options.
#pragma once

#include <QWidget>
#include <QString>

#include <optional>

#include "intake/CaptionComposer.h"
#include "metadata/FileRef.h"
#include "platform/PlatformServices.h"
#include "settings/Preferences.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;

namespace velmora::ui {

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // The width and height of the window's own area (below the menu bar
    // where the platform puts the menu bar in the window).
    static constexpr int kWidth = 196;
    static constexpr int kHeight = 198;

    // The implicit-instance accessor: the open main window, or a new one
    // that shows and changes the application's settings.
    static MainWindow* Instance();

    explicit MainWindow(preferences::Settings& settings, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Runs the open handlers once: the controls take their state from the
    // settings. The application shows the window afterwards.
    void LoadControls();
    bool loadingUrlBox() const { return loadingUrlBox_; }

    // Open handlers.
    void LoadBbcodeBox();
    void LoadClipboardBox();
    void ShowVersionLabel();
    void LoadPictureUrlBox();
    void LoadAfterCutButton();
    // Change handlers.
    void BbcodeBoxChanged();
    void ClipboardBoxChanged();
    void PictureUrlBoxChanged();
    void AfterCutRowChosen(int row);
    // A click on the picture's name line: shows the last picture handed to
    // the program in the file manager.
    void RevealPicture();
    // The dropped item (only the first file of a drag is taken);
    // commandKeyWithDrop: the drop came with the Command key (Ctrl) held.
    void ReadDroppedFile(const QString& path, bool commandKeyWithDrop = false);

    // The picture handed over most recently (by the desktop, the open
    // dialog or a drop): held for a recompose and a click on its name,
    // then read.
    void TakePicture(metadata::FileRef file);
    const std::optional<metadata::FileRef>& HeldPicture() const { return picture_; }

    // Intake of one picture: its caption (shown, and on the clipboard when
    // the clipboard box is ticked) or its error. The caption is pasted into
    // the web browser when the Command key (Ctrl) is down now or came down
    // with the event that started the intake (commandKeyWithEvent).
    void ReadPicture(const metadata::FileRef& file, bool commandKeyWithEvent = false);
    // The error line after a paste that was not done.
    static QString PasteFailureText(const platform::ScriptResult& result);
    // The picture's caption in the form that the boxes choose.
    intake::Caption CaptionFor(const metadata::FileRef& file) const;

    // Shows a picture's name in the name line: in the middle elided ("…")
    // when wider than the line, the whole name in its tooltip.
    void ShowPictureName(const QString& name);

    // "v." major "." minor "." bug "r" non-release.
    static QString VersionLabel(int major, int minor, int bug, int nonRelease);

    // The address last entered in the URL window does not begin with
    // "http://" or "https://": the alert follows while "Add pict URL..." is on.
    bool AddressRejected() const { return addressRejected_; }

    // The chosen row of afterCutButton's menu.
    int AfterCutRow() const { return afterCutRow_; }
    // Chooses a row of afterCutButton's menu as the user does.
    void ChooseAfterCutRow(int row);

    // The controls, in the order of creation.
    QCheckBox* bbcodeBox = nullptr;
    QPlainTextEdit* captionField = nullptr;
    QCheckBox* clipboardBox = nullptr;
    QLabel* dropPrompt = nullptr;
    QLabel* errorLine = nullptr;
    QLabel* pictureName = nullptr;
    QLabel* versionLabel = nullptr;
    QCheckBox* pictureUrlBox = nullptr;
    QToolButton* afterCutButton = nullptr;
    QWidget* content = nullptr;  // the window's own area

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Open();
    void SettleLoadedState();
    // A setting changed: the application stores the settings.
    void StoreSettings();
    static QString FirstDroppedFile(const QDropEvent& event);
    static void AcceptDrag(QDragMoveEvent* event);

    preferences::Settings& settings_;
    std::optional<metadata::FileRef> picture_;
    bool loadingUrlBox_ = false;
    bool addressRejected_ = false;
    bool opened_ = false;
    int afterCutRow_ = 0;
    QMenu* afterCutMenu_ = nullptr;
    QActionGroup* afterCutRows_ = nullptr;
};

}  // namespace velmora::ui
