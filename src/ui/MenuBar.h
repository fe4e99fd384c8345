// The program's only menu bar, built once on first use; the application and
// the main window share it.
#pragma once

#include <QHash>
#include <QMenuBar>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;

namespace velmora::ui {

class MenuBar : public QMenuBar {
    Q_OBJECT
public:
    // The one menu bar; made on the first call.
    static MenuBar* Instance();

    // The item of that name ("readPicture", "separatorBeforeSelectAll", ...):
    // for the menu titles "fileMenu", "editMenu", "captionMenu" and its
    // submenus "tagsMenu" and "languageMenu", the menu's own action. The
    // items of the submenus hold their choice (intake::CaptionForm,
    // intake::CaptionLanguage) as an int in their data.
    QAction* Item(const QString& name) const;

    // Gives another of the program's windows the items' shortcuts, so that
    // they answer while that window is in front (a modal window blocks the
    // menu bar of the main window).
    void ShareShortcuts(QWidget* window) const;

private:
    MenuBar();
    QAction* AddItem(QMenu* menu, const QString& name, const QString& text, const QKeySequence& shortcut);
    QAction* AddSeparator(QMenu* menu, const QString& name);

    QHash<QString, QAction*> items_;
    QStringList names_;  // in the order of creation
};

}  // namespace velmora::ui
