#include "ui/MenuBar.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include <initializer_list>

#include "intake/CaptionComposer.h"

namespace velmora::ui {
namespace {

enum class EditCommand { Undo, Cut, Copy, Paste, Clear, SelectAll };

// The Edit items act on the focused text field, as its own editing keys do.
void RunOnFocusedField(EditCommand command) {
    QWidget* focused = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focused)) {
        switch (command) {
        case EditCommand::Undo: line->undo(); break;
        case EditCommand::Cut: line->cut(); break;
        case EditCommand::Copy: line->copy(); break;
        case EditCommand::Paste: line->paste(); break;
        case EditCommand::Clear:
            if (!line->isReadOnly()) line->del();
            break;
        case EditCommand::SelectAll: line->selectAll(); break;
        }
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focused)) {
        switch (command) {
        case EditCommand::Undo: plain->undo(); break;
        case EditCommand::Cut: plain->cut(); break;
        case EditCommand::Copy: plain->copy(); break;
        case EditCommand::Paste: plain->paste(); break;
        case EditCommand::Clear:
            if (!plain->isReadOnly()) plain->textCursor().removeSelectedText();
            break;
        case EditCommand::SelectAll: plain->selectAll(); break;
        }
    } else if (auto* rich = qobject_cast<QTextEdit*>(focused)) {
        switch (command) {
        case EditCommand::Undo: rich->undo(); break;
        case EditCommand::Cut: rich->cut(); break;
        case EditCommand::Copy: rich->copy(); break;
        case EditCommand::Paste: rich->paste(); break;
        case EditCommand::Clear:
            if (!rich->isReadOnly()) rich->textCursor().removeSelectedText();
            break;
        case EditCommand::SelectAll: rich->selectAll(); break;
        }
    }
}

}  // namespace

MenuBar* MenuBar::Instance() {
    static QPointer<MenuBar> instance;
    if (!instance) instance = new MenuBar();
    return instance;
}

MenuBar::MenuBar() : QMenuBar(nullptr) {
    setObjectName(QStringLiteral("MenuBar"));

    QMenu* fileMenu = addMenu(QStringLiteral("&File"));
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    fileMenu->menuAction()->setObjectName(QStringLiteral("fileMenu"));
    items_.insert(QStringLiteral("fileMenu"), fileMenu->menuAction());
    names_ << QStringLiteral("fileMenu");

    QAction* about = AddItem(fileMenu, QStringLiteral("about"), QStringLiteral("About Velmora..."), {});
    about->setMenuRole(QAction::AboutRole);
    QAction* quit =
        AddItem(fileMenu, QStringLiteral("quit"), QStringLiteral("Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
    quit->setShortcutContext(Qt::ApplicationShortcut);
    QAction* read = AddItem(fileMenu,
                            QStringLiteral("readPicture"),
                            QStringLiteral("Read EXIF datas..."),
                            QKeySequence(Qt::CTRL | Qt::Key_O));
    // The handler belongs to the application: Ctrl+O answers whichever of
    // the program's windows is in front.
    read->setShortcutContext(Qt::ApplicationShortcut);

    QMenu* editMenu = addMenu(QStringLiteral("&Edit"));
    editMenu->setObjectName(QStringLiteral("editMenu"));
    editMenu->menuAction()->setObjectName(QStringLiteral("editMenu"));
    items_.insert(QStringLiteral("editMenu"), editMenu->menuAction());
    names_ << QStringLiteral("editMenu");

    struct EditItem {
        const char* name;
        const char* text;
        QKeySequence shortcut;
        EditCommand command;
    };
    const auto addEdit = [this, editMenu](const EditItem& item) {
        QAction* action =
            AddItem(editMenu, QString::fromLatin1(item.name), QString::fromLatin1(item.text), item.shortcut);
        const EditCommand command = item.command;
        connect(action, &QAction::triggered, action, [command] { RunOnFocusedField(command); });
    };
    addEdit({"undo", "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), EditCommand::Undo});
    AddSeparator(editMenu, QStringLiteral("separatorAfterUndo"));
    addEdit({"cut", "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X), EditCommand::Cut});
    addEdit({"copy", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C), EditCommand::Copy});
    addEdit({"paste", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V), EditCommand::Paste});
    addEdit({"clear", "&Delete", QKeySequence(), EditCommand::Clear});
    AddSeparator(editMenu, QStringLiteral("separatorBeforeSelectAll"));
    addEdit({"selectAll", "Select &All", QKeySequence(Qt::CTRL | Qt::Key_A), EditCommand::SelectAll});

    // The caption's choices; the main window binds them to its settings.
    QMenu* captionMenu = addMenu(QStringLiteral("&Caption"));
    captionMenu->setObjectName(QStringLiteral("captionMenu"));
    captionMenu->menuAction()->setObjectName(QStringLiteral("captionMenu"));
    items_.insert(QStringLiteral("captionMenu"), captionMenu->menuAction());
    names_ << QStringLiteral("captionMenu");
    AddItem(captionMenu, QStringLiteral("everyPicture"), QStringLiteral("Caption Every Dropped Picture"), {})
        ->setCheckable(true);
    AddSeparator(captionMenu, QStringLiteral("separatorAfterEveryPicture"));
    struct Choice {
        const char* name;
        const char* text;
        int value;
    };
    const auto addChoices = [this, captionMenu](
                                const char* menuName, const QString& title, std::initializer_list<Choice> choices) {
        QMenu* menu = captionMenu->addMenu(title);
        menu->setObjectName(QString::fromLatin1(menuName));
        menu->menuAction()->setObjectName(QString::fromLatin1(menuName));
        items_.insert(QString::fromLatin1(menuName), menu->menuAction());
        names_ << QString::fromLatin1(menuName);
        auto* group = new QActionGroup(menu);
        group->setExclusive(true);
        for (const Choice& choice : choices) {
            QAction* action = AddItem(menu, QString::fromLatin1(choice.name), QString::fromUtf8(choice.text), {});
            action->setCheckable(true);
            action->setData(choice.value);
            group->addAction(action);
        }
        group->actions().constFirst()->setChecked(true);
    };
    using intake::CaptionForm;
    using intake::CaptionLanguage;
    addChoices("tagsMenu",
               QStringLiteral("Tags"),
               {{"tagsBBcode", "BBcode", static_cast<int>(CaptionForm::BBcode)},
                {"tagsMarkdown", "Markdown", static_cast<int>(CaptionForm::Markdown)},
                {"tagsHtml", "HTML", static_cast<int>(CaptionForm::Html)}});
    addChoices("languageMenu",
               QStringLiteral("Language"),
               {{"languageFrench",
                 "Fran\xc3\xa7"
                 "ais",
                 static_cast<int>(CaptionLanguage::French)},
                {"languageEnglish", "English", static_cast<int>(CaptionLanguage::English)},
                {"languageGerman", "Deutsch", static_cast<int>(CaptionLanguage::German)},
                {"languageSpanish", "Espa\xc3\xb1ol", static_cast<int>(CaptionLanguage::Spanish)},
                {"languageItalian", "Italiano", static_cast<int>(CaptionLanguage::Italian)}});
    AddItem(captionMenu, QStringLiteral("lens"), QStringLiteral("Add the Lens"), {})->setCheckable(true);
}

QAction* MenuBar::AddItem(QMenu* menu, const QString& name, const QString& text, const QKeySequence& shortcut) {
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    items_.insert(name, action);
    names_ << name;
    return action;
}

QAction* MenuBar::AddSeparator(QMenu* menu, const QString& name) {
    QAction* action = menu->addSeparator();
    action->setObjectName(name);
    items_.insert(name, action);
    names_ << name;
    return action;
}

QAction* MenuBar::Item(const QString& name) const { return items_.value(name, nullptr); }

void MenuBar::ShareShortcuts(QWidget* window) const {
    for (const QString& name : names_) {
        QAction* item = items_.value(name);
        if (item != nullptr && !item->shortcut().isEmpty()) window->addAction(item);
    }
}

}  // namespace velmora::ui
