// The main window: a small floating panel that takes pictures by drop and
// shows their name, their caption and the error line, with the caption
// options.
#pragma once

#include <QWidget>
#include <QString>

#include "metadata/FileRef.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;

namespace velmora::ui {

class Window1 : public QWidget {
    Q_OBJECT
public:
    // The width and height of the window's own area (below the menu bar
    // where the platform puts the menu bar in the window).
    static constexpr int kWidth = 196;
    static constexpr int kHeight = 198;

    // The implicit-instance accessor: the open main window, or a new one.
    static Window1* Instance();

    explicit Window1(QWidget* parent = nullptr);
    ~Window1() override;

    // Runs the open handlers once: the controls take their state from the
    // settings. The application shows the window afterwards.
    void OpenControls();
    bool initAction() const { return initAction_; }

    // Open handlers.
    void CheckBox1_Open();
    void CheckBox2_Open();
    void StaticText4_Open();
    void CheckBox3_Open();
    void BevelButton1_Open();
    // Change handlers.
    void CheckBox1_Action();
    void CheckBox2_Action();
    void CheckBox3_Action();
    void BevelButton1_Action(int row);
    // A click on the picture's name line; always false.
    bool StaticText3_MouseDown(int x, int y);
    // The dropped item (only the first file of a drag is taken).
    void DropObject(const QString& path);

    // Intake of one picture; its caption or its error.
    void readExif(const metadata::FileRef& file);
    QString GetEXIFInfo(const metadata::FileRef& file);
    static QString doRound(const QString& text);

    // Shows a picture's name in the name line: in the middle elided ("…")
    // when wider than the line, the whole name in its tooltip.
    void ShowPictureName(const QString& name);

    // "v." major "." minor "." bug "r" non-release.
    static QString VersionLabel(int major, int minor, int bug, int nonRelease);

    // The menu items of the window's menu bar, by name.
    QAction* EditMenu() const;
    QAction* EditSelectAll() const;
    QAction* UntitledMenu0() const;
    QAction* EditClear() const;
    QAction* EditPaste() const;
    QAction* EditCopy() const;
    QAction* EditCut() const;
    QAction* UntitledMenu1() const;
    QAction* EditUndo() const;
    QAction* FileMenu() const;
    QAction* FileReadEXIFdatas() const;
    QAction* FileQuit() const;
    QAction* FileAboutVelmora() const;

    // The chosen row of BevelButton1's menu.
    int BevelButton1_MenuValue() const { return bevelRow_; }
    // Chooses a row of BevelButton1's menu as the user does.
    void ChooseBevelButton1Row(int row);

    // The controls, in the order of creation.
    QCheckBox* CheckBox1 = nullptr;
    QPlainTextEdit* EditField1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QLabel* StaticText1 = nullptr;
    QLabel* StaticText2 = nullptr;
    QLabel* StaticText3 = nullptr;
    QLabel* StaticText4 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QToolButton* BevelButton1 = nullptr;
    QWidget* Content = nullptr;  // the window's own area

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Open();
    void SettleOpeningState();
    static QString FirstDroppedFile(const QDropEvent& event);
    static void AcceptDrag(QDragMoveEvent* event);

    bool initAction_ = false;
    bool opened_ = false;
    int bevelRow_ = 0;
    QMenu* bevelMenu_ = nullptr;
    QActionGroup* bevelRows_ = nullptr;
};

}  // namespace velmora::ui
