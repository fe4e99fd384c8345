// The main window: a small floating panel that takes pictures by drop and
// shows their name, their caption and the error line, with the caption
// options.
#pragma once

#include <QWidget>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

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

    // At most this many pictures of one intake are read; those past it are
    // left out, and the error line says so.
    static constexpr std::size_t kMaxPictures = 100;

    // Open handlers.
    void LoadBbcodeBox();
    void LoadClipboardBox();
    void ShowVersionLabel();
    void LoadPictureUrlBox();
    void LoadAfterCutButton();
    // The Caption menu's items take their state from the settings, and the
    // window takes their changes.
    void LoadCaptionMenu();
    // Change handlers.
    void BbcodeBoxChanged();
    void ClipboardBoxChanged();
    void PictureUrlBoxChanged();
    void AfterCutRowChosen(int row);
    void EveryPictureToggled(bool on);
    void TagsChosen(intake::CaptionForm tags);
    void LanguageChosen(intake::CaptionLanguage language);
    void LensToggled(bool on);
    // A click on the picture's name line: shows the last picture handed to
    // the program in the file manager.
    void RevealPicture();
    // The dropped items, in the drag's order: the first file alone, or,
    // with "Caption Every Dropped Picture" on, every file (folders are
    // passed over); commandKeyWithDrop: the drop came with the Command key
    // (Ctrl) held.
    void ReadDroppedFiles(const QStringList& paths, bool commandKeyWithDrop = false);

    // The pictures handed over by the latest intake (by the desktop, the
    // open dialog or a drop), at most kMaxPictures of them: held for a
    // recompose and a click on the name line, then read.
    void TakePictures(std::vector<metadata::FileRef> files, bool commandKeyWithEvent = false);
    void TakePicture(metadata::FileRef file);
    const std::vector<metadata::FileRef>& HeldPictures() const { return pictures_; }
    // The first of them: the one that the name line and the reveal use.
    std::optional<metadata::FileRef> HeldPicture() const;

    // How a reading of the held pictures ends: an intake (and a change of
    // the boxes) may paste into the browser and quit after the cut; a
    // change of the Caption menu's choices only recomposes.
    enum class Delivery { Intake, Recompose };
    // Reads the held pictures: their captions, joined by an empty line
    // (shown, and on the clipboard when the clipboard box is ticked), and
    // what failed in the error line. An intake's caption is pasted into the
    // web browser when the Command key (Ctrl) is down now or came down with
    // the event that started it (commandKeyWithEvent).
    void ReadPictures(Delivery delivery = Delivery::Intake, bool commandKeyWithEvent = false);
    // The caption options that the boxes and the Caption menu choose.
    intake::CaptionOptions CurrentOptions() const;
    // The error line after a paste that was not done.
    static QString PasteFailureText(const platform::ScriptResult& result);
    // The picture's caption in the form that the boxes choose.
    intake::Caption CaptionFor(const metadata::FileRef& file) const;

    // The BBcode box's caption while these tags are chosen.
    static QString TagsBoxText(intake::CaptionForm tags);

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
    static QStringList DroppedFiles(const QDropEvent& event);
    // A change of the Caption menu's choices: stored, and the held
    // pictures recomposed.
    void CaptionChoiceChanged();
    static void AcceptDrag(QDragMoveEvent* event);

    preferences::Settings& settings_;
    std::vector<metadata::FileRef> pictures_;
    std::size_t picturesLeftOut_ = 0;  // of the latest intake, past kMaxPictures
    bool loadingUrlBox_ = false;
    bool addressRejected_ = false;
    bool opened_ = false;
    int afterCutRow_ = 0;
    QMenu* afterCutMenu_ = nullptr;
    QActionGroup* afterCutRows_ = nullptr;
};

}  // namespace velmora::ui
