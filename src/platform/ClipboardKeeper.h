// Keeping the clipboard's text alive after the program ends. On X11 the
// clipboard belongs to the program that set it and dies with it, unless a
// clipboard manager takes it over or another process keeps serving it (as
// xclip and the program's own keeper do).
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace velmora::platform {

enum class ClipboardHandOver {
    Nothing,  // the system keeps the clipboard itself (or there is none)
    Manager,  // a clipboard manager takes it over when the program ends
    Keeper,   // a detached process keeps it: program + arguments below
};

struct KeeperPlan {
    ClipboardHandOver how = ClipboardHandOver::Nothing;
    QString program;
    QStringList arguments;
};

// Chooses how the clipboard survives the program on the Qt platform
// platformName ("xcb", "wayland", ...): on X11 a clipboard manager when one
// runs, else xclip when findExecutable finds it, else the program's own
// keeper (ownKeeper, empty when it is not installed). Nothing elsewhere:
// under Wayland wl-copy serves every caption from the start
// (linux/WaylandClipboard.h), and the other systems keep the clipboard.
KeeperPlan ChooseClipboardKeeper(const QString& platformName,
                                 bool managerRuns,
                                 const std::function<QString(const QString&)>& findExecutable,
                                 const QString& ownKeeper);

// Starts the keeper detached from the program, the text on its standard
// input (never on its command line). The keeper's process id, 0 when it did
// not start.
qint64 StartKeeper(const KeeperPlan& plan, const QString& text);

// The program's own keeper: beside the program, else where the build left
// it; empty when neither exists.
QString OwnKeeperPath();

}  // namespace velmora::platform
