// The scripting bridge's common half: the stored scripts as resources of the
// program, their targets as arguments, and a bounded run of the interpreter.
// Each system's services decide which interpreter runs them.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/PlatformServices.h"

namespace velmora::platform {

// The default bound on one run; a hung tool is killed after it.
inline constexpr int kScriptTimeoutMs = 5000;

// The text of the stored script of that resource name for this system
// ("BringToFront", ...); empty when there is none.
QString StoredScriptText(const QString& name);

// The target as the scripts name it: "file-manager", "web-browser",
// "this-program".
QString ScriptTargetName(ScriptTarget target);

struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;
    QByteArray output;  // standard output, as written
};

// Runs program with arguments (no shell in between), standard input closed,
// and waits at most timeoutMs before killing it together with everything it
// started.
ProcessResult RunBounded(const QString& program, const QStringList& arguments, int timeoutMs);

// The words with which a script says that the desktop does not let it act;
// the rest of its line says why.
inline constexpr char kNotOnThisDesktop[] = "not on this desktop:";

// The script's result as the callers see it: its standard output, trimmed,
// is "ok" when it was done and begins with kNotOnThisDesktop when the desktop
// does not allow it; a script that could not run to its end failed.
ScriptResult ScriptResultOf(const ProcessResult& result, const QString& program);

}  // namespace velmora::platform
