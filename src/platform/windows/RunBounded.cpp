// A bounded run of a script's interpreter on Windows.
#include "platform/ScriptRunner.h"

#include <QProcess>

namespace velmora::platform {

// Runs one program to its end with no input, waiting in the calling thread, and reports through
// the result's fields how far it got.
ProcessResult RunBounded(const QString& program, const QStringList& arguments, int timeoutMs) {
    ProcessResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(timeoutMs)) return result;
    result.started = true;
    // The limit applies afresh here: with 1000, the start and the run may each take one second,
    // and the wait after a kill another.
    if (!process.waitForFinished(timeoutMs)) {
        result.timedOut = true;
        process.kill();
        process.waitForFinished(1000);
        result.output = process.readAllStandardOutput();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAllStandardOutput();
    return result;
}

}  // namespace velmora::platform
