// Keeping the clipboard's text alive after the program ends. On X11 and
// Wayland the clipboard belongs to the program that set it and dies with it,
// unless a clipboard manager takes it over or another process keeps serving
// it (as xclip and wl-copy do).
#pragma once

#include <QProcessEnvironment>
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
    // Extra environment for the keeper (name=value), on top of the program's.
    QStringList environment;
};

// Chooses how the clipboard survives the program on the Qt platform
// platformName ("xcb", "wayland", ...): a clipboard manager when one runs,
// else xclip (X11) or wl-copy (Wayland) when findExecutable finds them, else
// the program's own keeper (ownKeeper, empty when it is not installed).
KeeperPlan ChooseClipboardKeeper(const QString& platformName,
                                 bool managerRuns,
                                 bool x11Display,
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
