// The menu bar: its items in order, with their texts, shortcuts and roles,
// one instance shared by the application and the main window.
#include <QAction>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>

#include "UiTest.h"
#include "ui/MenuBar1.h"

namespace velmora::uitest {
namespace {

// One expected menu entry. The test puts a row in the expected File list when menu is "FileMenu"
// and in the Edit list otherwise, so a misspelt menu name shows up as a mismatch in the Edit list.
struct ItemCase {
    const char* name;
    const char* menu;
    const char* text;  // "-" for a separator
    QKeySequence shortcut;
    QAction::MenuRole role;
};

// Rows of one menu must stand in display order, because their names are collected in table order
// and compared as a list with the menu's actions. Separators need rows too: they carry object
// names, and UntitledMenu1 comes before UntitledMenu0.
const ItemCase kItems[] = {
    {"FileAboutVelmora", "FileMenu", "About Velmora...", QKeySequence(), QAction::AboutRole},
    {"FileQuit", "FileMenu", "Quit", QKeySequence(Qt::CTRL | Qt::Key_Q), QAction::QuitRole},
    {"FileReadEXIFdatas", "FileMenu", "Read EXIF datas...", QKeySequence(Qt::CTRL | Qt::Key_O),
     QAction::TextHeuristicRole},
    {"EditUndo", "EditMenu", "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), QAction::TextHeuristicRole},
    {"UntitledMenu1", "EditMenu", "-", QKeySequence(), QAction::TextHeuristicRole},
    {"EditCut", "EditMenu", "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X), QAction::TextHeuristicRole},
    {"EditCopy", "EditMenu", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C), QAction::TextHeuristicRole},
    {"EditPaste", "EditMenu", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V), QAction::TextHeuristicRole},
    {"EditClear", "EditMenu", "&Delete", QKeySequence(), QAction::TextHeuristicRole},
    {"UntitledMenu0", "EditMenu", "-", QKeySequence(), QAction::TextHeuristicRole},
    {"EditSelectAll", "EditMenu", "Select &All", QKeySequence(Qt::CTRL | Qt::Key_A), QAction::TextHeuristicRole},
};

class MenuBar : public UiTest {};

TEST_F(MenuBar, HasTheTwoMenusWithTheirTitlesInOrder) {
    ui::MenuBar1* bar = ui::MenuBar1::Instance();
    const QList<QAction*> menus = bar->actions();
    // Fatal on a wrong count, since the lines below index both entries.
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("&File"));
    EXPECT_EQ(menus[0]->objectName(), QStringLiteral("FileMenu"));
    EXPECT_EQ(menus[1]->text(), QStringLiteral("&Edit"));
    EXPECT_EQ(menus[1]->objectName(), QStringLiteral("EditMenu"));
    // Item finds a whole menu by name as well as a single entry; for a menu it gives the action
    // that stands for it in the bar.
    EXPECT_EQ(bar->Item(QStringLiteral("FileMenu")), bar->FileMenu()->menuAction());
    EXPECT_EQ(bar->Item(QStringLiteral("EditMenu")), bar->EditMenu()->menuAction());
}

// Checks the table in both directions: the loop looks up the item for a row, and the list
// comparisons at the end catch an item that has no row or stands in another place.
TEST_F(MenuBar, ItemsHaveTheirTextsShortcutsAndRolesInOrder) {
    ui::MenuBar1* bar = ui::MenuBar1::Instance();
    QStringList fileNames, editNames;
    for (QAction* action : bar->FileMenu()->actions()) fileNames << action->objectName();
    for (QAction* action : bar->EditMenu()->actions()) editNames << action->objectName();
    QStringList expectedFile, expectedEdit;
    for (const ItemCase& c : kItems) {
        (QString::fromLatin1(c.menu) == QStringLiteral("FileMenu") ? expectedFile : expectedEdit)
            << QString::fromLatin1(c.name);
        QAction* item = bar->Item(QString::fromLatin1(c.name));
        ASSERT_NE(item, nullptr) << c.name;
        SCOPED_TRACE(c.name);
        // The string_view makes this compare characters; comparing the two pointers would not tell
        // whether the texts are equal.
        if (std::string_view(c.text) == "-") {
            EXPECT_TRUE(item->isSeparator());
        } else {
            EXPECT_FALSE(item->isSeparator());
            EXPECT_EQ(item->text(), QString::fromLatin1(c.text));
            EXPECT_TRUE(item->isEnabled());
        }
        EXPECT_EQ(item->shortcut(), c.shortcut);
        EXPECT_EQ(item->menuRole(), c.role);
    }
    EXPECT_EQ(fileNames, expectedFile);
    EXPECT_EQ(editNames, expectedEdit);
    // An application shortcut fires whichever of the program's windows is active, so Ctrl+O does
    // not depend on the main window having the focus.
    EXPECT_EQ(bar->Item(QStringLiteral("FileReadEXIFdatas"))->shortcutContext(), Qt::ApplicationShortcut);
}

TEST_F(MenuBar, IsOneInstanceSharedWithTheMainWindow) {
    // The window has to be started first: the bar is checked below as its child and as visible.
    ui::Window1* window = Start();
    ui::MenuBar1* bar = ui::MenuBar1::Instance();
    EXPECT_EQ(ui::MenuBar1::Instance(), bar);
    EXPECT_EQ(bar->parentWidget(), window);
    EXPECT_TRUE(bar->isVisible());
    // Pairs an item name with a pointer to the window's getter, so one loop can check that the
    // getter and the lookup by name give the same QAction object, not just an equal one.
    struct Accessor {
        const char* name;
        QAction* (ui::Window1::*get)() const;
    };
    const Accessor accessors[] = {
        {"EditMenu", &ui::Window1::EditMenu},           {"EditSelectAll", &ui::Window1::EditSelectAll},
        {"UntitledMenu0", &ui::Window1::UntitledMenu0}, {"EditClear", &ui::Window1::EditClear},
        {"EditPaste", &ui::Window1::EditPaste},         {"EditCopy", &ui::Window1::EditCopy},
        {"EditCut", &ui::Window1::EditCut},             {"UntitledMenu1", &ui::Window1::UntitledMenu1},
        {"EditUndo", &ui::Window1::EditUndo},           {"FileMenu", &ui::Window1::FileMenu},
        {"FileReadEXIFdatas", &ui::Window1::FileReadEXIFdatas}, {"FileQuit", &ui::Window1::FileQuit},
        {"FileAboutVelmora", &ui::Window1::FileAboutVelmora},
    };
    for (const Accessor& a : accessors) {
        QAction* item = (window->*a.get)();
        ASSERT_NE(item, nullptr) << a.name;
        EXPECT_EQ(item, bar->Item(QString::fromLatin1(a.name))) << a.name;
    }
}

TEST_F(MenuBar, StaysInTheWindowOutsideMacOS) {
    // No global menu bar is asked of the desktop (that would open a D-Bus
    // connection at start).
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("cocoa"));
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeMenuBar));
    EXPECT_FALSE(ui::MenuBar1::Instance()->isNativeMenuBar());
}

TEST_F(MenuBar, EnableMenuItemsEnablesAboutAndRead) {
    Start();
    ui::MenuBar1* bar = ui::MenuBar1::Instance();
    // Both items are disabled by hand first; otherwise they could be enabled already and the check
    // below would prove nothing.
    for (const char* name : {"FileAboutVelmora", "FileReadEXIFdatas"}) bar->Item(QString::fromLatin1(name))->setEnabled(false);
    // Emitting the signal runs the connected handlers without opening the menu, which would need a
    // popup on screen.
    emit bar->FileMenu()->aboutToShow();
    for (const char* name : {"FileAboutVelmora", "FileReadEXIFdatas"}) {
        EXPECT_TRUE(bar->Item(QString::fromLatin1(name))->isEnabled()) << name;
    }
}

TEST_F(MenuBar, QuitItemQuitsAndStoresTheSettings) {
    ui::Window1* window = Start();
    // Row 1 turns on quitting after a cut, a value that differs from the default, so finding it in
    // the file shows that the current settings were written.
    window->ChooseBevelButton1Row(1);
    ui::MenuBar1::Instance()->Item(QStringLiteral("FileQuit"))->trigger();
    EXPECT_EQ(quits_, 1);
    EXPECT_TRUE(ReadPrefsFile().contains("<AutoQuit>yes</AutoQuit>"));
}

TEST_F(MenuBar, ReadItemRunsTheApplicationsHandler) {
    ui::Window1* window = Start();
    const QString picture = Picture(QStringLiteral("menu.jpg"));
    // The answer is armed before the trigger, because the file dialog is modal and the trigger
    // does not come back until it is closed.
    AnswerModal([picture](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(picture);
        // QFileDialog declares accept as protected, while it is public in QDialog; the call
        // through the base still reaches the file dialog's own override.
        static_cast<QDialog*>(dialog)->accept();
    });
    ui::MenuBar1::Instance()->Item(QStringLiteral("FileReadEXIFdatas"))->trigger();
    EXPECT_EQ(window->StaticText3->text(), QStringLiteral("menu.jpg"));
}

TEST_F(MenuBar, EditItemsActOnTheFocusedField) {
    ui::Window1* window = Start();
    app_->OpenDocument(Picture(QStringLiteral("edit.jpg")));
    // focusWidget reports a widget just when its window is the active one, so setting the focus
    // alone would not be enough.
    QApplication::setActiveWindow(window);
    window->EditField1->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), window->EditField1);
    // textCursor returns a copy, so the cleared selection takes effect when the cursor is set
    // back. Starting from no selection proves that the later one comes from Select All.
    QTextCursor cursor = window->EditField1->textCursor();
    cursor.clearSelection();
    window->EditField1->setTextCursor(cursor);
    ASSERT_FALSE(window->EditField1->textCursor().hasSelection());
    window->EditSelectAll()->trigger();
    // Sizes are compared instead of texts because selectedText gives paragraph breaks as U+2029
    // where toPlainText gives newlines; both take one character.
    EXPECT_EQ(window->EditField1->textCursor().selectedText().size(),
              window->EditField1->toPlainText().size());
    // Delete on the read-only caption field removes nothing.
    const QString text = window->EditField1->toPlainText();
    // The whole text is still selected here, so either command would empty the field if it were
    // editable.
    window->EditClear()->trigger();
    window->EditCut()->trigger();
    EXPECT_EQ(window->EditField1->toPlainText(), text);
}

}  // namespace
}  // namespace velmora::uitest
