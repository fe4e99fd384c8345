// A bounded run of a script's interpreter on POSIX systems: the program gets
// a process group of its own, so that a hung tool it started (xdotool,
// osascript's helpers) is killed with it.
#include "platform/ScriptRunner.h"

#include <QProcess>

#include <csignal>
#include <unistd.h>

namespace velmora::platform {

ProcessResult RunBounded(const QString& program, const QStringList& arguments, int timeoutMs) {
    ProcessResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start();
    if (!process.waitForStarted(timeoutMs)) return result;
    result.started = true;
    const auto group = static_cast<pid_t>(process.processId());
    if (!process.waitForFinished(timeoutMs)) {
        result.timedOut = true;
        ::kill(-group, SIGKILL);
        process.waitForFinished(1000);
        result.output = process.readAllStandardOutput();
        return result;
    }
    // What the script left running in the background goes with it.
    ::kill(-group, SIGKILL);
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAllStandardOutput();
    return result;
}

}  // namespace velmora::platform
