// The menu bar: its items in order, with their texts, shortcuts and roles,
// one instance shared by the application and the main window.
#include <QAction>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>

#include <cstddef>
#include <vector>

#include "UiTest.h"
#include "ui/MenuBar.h"

namespace velmora::uitest {
namespace {

// The name serves twice: it is the object name expected in the menu and the key given to
// MenuBar::Item. The menu column takes "fileMenu" or "editMenu" and decides which expected list
// the row joins.
struct ItemCase {
    const char* name;
    const char* menu;
    const char* text;  // "-" for a separator
    QKeySequence shortcut;
    // TextHeuristicRole is Qt's default for an action, so a row with that value states that the
    // menu bar set no role of its own.
    QAction::MenuRole role;
};

// Row order matters within each menu, because the names are compared as ordered lists. A new item
// needs its row at the same place among the rows of its menu. An empty QKeySequence states that
// the item must have no shortcut.
const ItemCase kItems[] = {
    {"about", "fileMenu", "About Velmora...", QKeySequence(), QAction::AboutRole},
    {"quit", "fileMenu", "Quit", QKeySequence(Qt::CTRL | Qt::Key_Q), QAction::QuitRole},
    {"readPicture", "fileMenu", "Read EXIF datas...", QKeySequence(Qt::CTRL | Qt::Key_O), QAction::TextHeuristicRole},
    {"undo", "editMenu", "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), QAction::TextHeuristicRole},
    {"separatorAfterUndo", "editMenu", "-", QKeySequence(), QAction::TextHeuristicRole},
    {"cut", "editMenu", "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X), QAction::TextHeuristicRole},
    {"copy", "editMenu", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C), QAction::TextHeuristicRole},
    {"paste", "editMenu", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V), QAction::TextHeuristicRole},
    {"clear", "editMenu", "&Delete", QKeySequence(), QAction::TextHeuristicRole},
    {"separatorBeforeSelectAll", "editMenu", "-", QKeySequence(), QAction::TextHeuristicRole},
    {"selectAll", "editMenu", "Select &All", QKeySequence(Qt::CTRL | Qt::Key_A), QAction::TextHeuristicRole},
};

class MenuBarTest : public UiTest {};

TEST_F(MenuBarTest, HasTheThreeMenusWithTheirTitlesInOrder) {
    ui::MenuBar* bar = ui::MenuBar::Instance();
    const QList<QAction*> menus = bar->actions();
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("&File"));
    EXPECT_EQ(menus[0]->objectName(), QStringLiteral("fileMenu"));
    EXPECT_EQ(menus[1]->text(), QStringLiteral("&Edit"));
    EXPECT_EQ(menus[1]->objectName(), QStringLiteral("editMenu"));
    EXPECT_EQ(menus[2]->text(), QStringLiteral("&Caption"));
    EXPECT_EQ(menus[2]->objectName(), QStringLiteral("captionMenu"));
    EXPECT_EQ(bar->Item(QStringLiteral("fileMenu")), menus[0]);
    EXPECT_EQ(bar->Item(QStringLiteral("editMenu")), menus[1]);
    EXPECT_EQ(bar->Item(QStringLiteral("captionMenu")), menus[2]);
    // A title without a menu behind it would still pass the text checks above. The other tests
    // follow menu() straight from these items, so it must not be null.
    for (QAction* menu : menus) EXPECT_NE(menu->menu(), nullptr) << menu->objectName().toStdString();
}

// One row of the Caption menu or of one of its submenus: its name, its text
// (empty for a separator), whether it is checkable, and for a submenu the
// rows inside it.
struct CaptionRow {
    const char* name;
    const char* text;
    bool checkable;
    // A submenu row nests its own rows here. The empty default lets plain items and separators be
    // written with three values.
    std::vector<CaptionRow> inside = {};
};

// Walks one menu level and calls itself for each row that has rows inside. An ASSERT that fails
// here returns from the current level only; the caller goes on with its next row.
void ExpectRows(const QMenu& menu, const std::vector<CaptionRow>& rows) {
    const QList<QAction*> actions = menu.actions();
    // The counts must agree before the loop, since actions is indexed by the row number. This also
    // catches an extra item at the end of the menu.
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(rows.size())) << menu.objectName().toStdString();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CaptionRow& row = rows[i];
        QAction* action = actions[static_cast<qsizetype>(i)];
        // The traces pile up through the recursion, so a failure inside a submenu is reported with
        // both names, for example languageMenu and then languageGerman.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(action->objectName(), QString::fromLatin1(row.name));
        // The lookup by name must reach the nested items too, and must give the very action that
        // sits in the menu.
        EXPECT_EQ(ui::MenuBar::Instance()->Item(QString::fromLatin1(row.name)), action);
        // For a separator only its name, its lookup and its kind are checked; the checkable value
        // of the row is not read.
        if (*row.text == '\0') {
            EXPECT_TRUE(action->isSeparator());
            continue;
        }
        // The row texts are UTF-8 because two of the language names hold accented letters. Latin-1
        // decoding would turn each such letter into two characters.
        EXPECT_EQ(action->text(), QString::fromUtf8(row.text));
        EXPECT_EQ(action->isCheckable(), row.checkable);
        EXPECT_TRUE(action->shortcut().isEmpty());
        if (!row.inside.empty()) {
            ASSERT_NE(action->menu(), nullptr);
            ExpectRows(*action->menu(), row.inside);
        }
    }
}

TEST_F(MenuBarTest, TheCaptionMenuHoldsItsItemsInOrder) {
    QMenu* caption = ui::MenuBar::Instance()->Item(QStringLiteral("captionMenu"))->menu();
    ASSERT_NE(caption, nullptr);
    // The French name is split into two literals because a hex escape takes in every hex digit
    // that follows: without the break, the "a" of "ais" would become part of \xA7. The Spanish
    // name needs no break, as "o" is not a hex digit.
    ExpectRows(*caption,
               {
                   {"everyPicture", "Caption Every Dropped Picture", true},
                   {"separatorAfterEveryPicture", "", false},
                   {"tagsMenu",
                    "Tags",
                    false,
                    {{"tagsBBcode", "BBcode", true}, {"tagsMarkdown", "Markdown", true}, {"tagsHtml", "HTML", true}}},
                   {"languageMenu",
                    "Language",
                    false,
                    {{"languageFrench",
                      "Fran\xC3\xA7"
                      "ais",
                      true},
                     {"languageEnglish", "English", true},
                     {"languageGerman", "Deutsch", true},
                     {"languageSpanish", "Espa\xC3\xB1ol", true},
                     {"languageItalian", "Italiano", true}}},
                   {"lens", "Add the Lens", true},
               });
}

TEST_F(MenuBarTest, TheTagsAndTheLanguageAreChosenOneAtATime) {
    ui::MenuBar* bar = ui::MenuBar::Instance();
    for (const char* menuName : {"tagsMenu", "languageMenu"}) {
        SCOPED_TRACE(menuName);
        const QList<QAction*> choices = bar->Item(QString::fromLatin1(menuName))->menu()->actions();
        // Guards first() below, which must not be called on an empty list.
        ASSERT_GE(choices.size(), 3);
        EXPECT_TRUE(choices.first()->isChecked());  // BBcode, Français
        // Each choice is triggered in turn and the whole group is looked at after each one: 9
        // checks for three choices, 25 for five. The first trigger hits the choice that is already
        // checked, which must stay checked and not toggle off.
        for (QAction* choice : choices) {
            choice->trigger();
            for (QAction* other : choices)
                EXPECT_EQ(other->isChecked(), other == choice) << other->text().toStdString();
        }
    }
}

TEST_F(MenuBarTest, ItemsHaveTheirTextsShortcutsAndRolesInOrder) {
    ui::MenuBar* bar = ui::MenuBar::Instance();
    QStringList fileNames, editNames;
    // The names are read from the menus themselves, so the comparison at the end notices missing,
    // extra and misplaced items, which lookups by name alone could not.
    for (QAction* action : bar->Item(QStringLiteral("fileMenu"))->menu()->actions()) fileNames << action->objectName();
    for (QAction* action : bar->Item(QStringLiteral("editMenu"))->menu()->actions()) editNames << action->objectName();
    QStringList expectedFile, expectedEdit;
    for (const ItemCase& c : kItems) {
        (QString::fromLatin1(c.menu) == QStringLiteral("fileMenu") ? expectedFile : expectedEdit)
            << QString::fromLatin1(c.name);
        QAction* item = bar->Item(QString::fromLatin1(c.name));
        // The name is streamed here because the trace for this row is set only on the next line.
        ASSERT_NE(item, nullptr) << c.name;
        SCOPED_TRACE(c.name);
        // The string_view compares the characters; comparing two const char pointers would compare
        // addresses.
        if (std::string_view(c.text) == "-") {
            EXPECT_TRUE(item->isSeparator());
        } else {
            EXPECT_FALSE(item->isSeparator());
            EXPECT_EQ(item->text(), QString::fromLatin1(c.text));
            EXPECT_TRUE(item->isEnabled());
        }
        // Separators go through these two checks as well, and so must have no shortcut and the
        // default role.
        EXPECT_EQ(item->shortcut(), c.shortcut);
        EXPECT_EQ(item->menuRole(), c.role);
    }
    EXPECT_EQ(fileNames, expectedFile);
    EXPECT_EQ(editNames, expectedEdit);
    // With the application context, the shortcut works whichever window of the program is active,
    // not just the one holding the menu bar.
    EXPECT_EQ(bar->Item(QStringLiteral("readPicture"))->shortcutContext(), Qt::ApplicationShortcut);
}

TEST_F(MenuBarTest, IsOneInstanceSharedWithTheMainWindow) {
    ui::MainWindow* window = Start();
    ui::MenuBar* bar = ui::MenuBar::Instance();
    EXPECT_EQ(ui::MenuBar::Instance(), bar);
    EXPECT_EQ(bar->parentWidget(), window);
    EXPECT_TRUE(bar->isVisible());
}

TEST_F(MenuBarTest, StaysInTheWindowOutsideMacOS) {
    // No global menu bar is asked of the desktop (that would open a D-Bus
    // connection at start).
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("cocoa"));
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeMenuBar));
    EXPECT_FALSE(ui::MenuBar::Instance()->isNativeMenuBar());
}

TEST_F(MenuBarTest, QuitItemQuitsAndStoresTheSettings) {
    ui::MainWindow* window = Start();
    // Row 1 is the choice to quit after a cut. It differs from the default row 0, so the "yes" in
    // the file reflects this choice.
    window->ChooseAfterCutRow(1);
    ui::MenuBar::Instance()->Item(QStringLiteral("quit"))->trigger();
    EXPECT_EQ(quits_, 1);
    EXPECT_TRUE(ReadPrefsFile().contains("<AutoQuit>yes</AutoQuit>"));
}

TEST_F(MenuBarTest, ReadItemRunsTheApplicationsHandler) {
    ui::MainWindow* window = Start();
    const QString picture = Picture(QStringLiteral("menu.jpg"));
    // The answer is set up before the trigger, because the dialog is modal and trigger() does not
    // return until it has been closed.
    AnswerModal([picture](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(picture);
        // QFileDialog declares accept() protected while QDialog has it public. The cast makes the
        // call compile, and virtual dispatch still runs the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();
    });
    ui::MenuBar::Instance()->Item(QStringLiteral("readPicture"))->trigger();
    EXPECT_EQ(window->pictureName->text(), QStringLiteral("menu.jpg"));
}

TEST_F(MenuBarTest, EditItemsActOnTheFocusedField) {
    ui::MainWindow* window = Start();
    app_->OpenDocument(Picture(QStringLiteral("edit.jpg")));
    // Focus is reported only inside the active window, and the edit items act on the focused
    // widget, so the window is activated before the field gets the focus.
    QApplication::setActiveWindow(window);
    window->captionField->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), window->captionField);
    QTextCursor cursor = window->captionField->textCursor();
    // Starting without a selection makes sure that the one found later comes from the Select All
    // item.
    cursor.clearSelection();
    window->captionField->setTextCursor(cursor);
    ASSERT_FALSE(window->captionField->textCursor().hasSelection());
    ui::MenuBar::Instance()->Item(QStringLiteral("selectAll"))->trigger();
    // Sizes are compared, not texts: selectedText() marks line breaks with the Unicode paragraph
    // separator where toPlainText() has a newline, one character each.
    EXPECT_EQ(window->captionField->textCursor().selectedText().size(), window->captionField->toPlainText().size());
    // Delete on the read-only caption field removes nothing.
    const QString text = window->captionField->toPlainText();
    // The whole text is still selected at this point, so either item would empty an editable
    // field.
    ui::MenuBar::Instance()->Item(QStringLiteral("clear"))->trigger();
    ui::MenuBar::Instance()->Item(QStringLiteral("cut"))->trigger();
    EXPECT_EQ(window->captionField->toPlainText(), text);
}

}  // namespace
}  // namespace velmora::uitest
