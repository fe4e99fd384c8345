// The scripting bridge's common half: the stored scripts as resources of the
// program, their parameters as separate arguments, and a bounded run of the
// interpreter. Each system's services decide which interpreter runs them.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace velmora::platform {

// The default bound on one run; a hung tool is killed after it.
inline constexpr int kScriptTimeoutMs = 5000;

// Where a script's text comes from: the stored scripts, or (tests) others.
using ScriptSource = std::function<QString(int scriptId)>;

// The text of stored script 168 or 169 for this system; empty for any other
// number or when the resource is missing.
QString StoredScriptText(int scriptId);

// The name of a stored script ("RevealApplToFront", ...), empty if unknown.
QString StoredScriptName(int scriptId);

// The parameters as argument texts, in order: whole numbers as their decimal
// text, everything else as its text.
QStringList ScriptParameterTexts(const QVariantList& parameters);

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

// The script's result as the callers see it: its standard output, trimmed,
// or a short explanation when it could not run to its end (never "ok").
QString ScriptResultText(const ProcessResult& result, const QString& program);

}  // namespace velmora::platform
