// Writes the preferences file step by step for the tests that kill it. It
// says it has started, and then each step it has finished, with one byte on
// standard output, and waits for one byte on standard input before each
// step: the test kills it either while it waits, between two whole steps,
// or a random moment into a step.
//   (no argument)  each step writes one of two sets of settings, in turn
//   keep           the steps alternate: a file that the program does not
//                  take is renamed into place, whole; then the settings are
//                  written, which keeps that file aside first
#include <unistd.h>

#include <QByteArray>
#include <QFile>

#include <cstring>
#include <memory>

#include "Settings.h"
#include "settings/Preferences.h"

namespace {

// Reports a step with its byte, then waits for the next go. False when
// the test has gone.
bool Report(char step) {
    char go = 0;
    return ::write(1, &step, 1) == 1 && ::read(0, &go, 1) == 1;
}

// The file's place holds a file that the program does not take, put there
// whole, and nothing is kept aside yet.
bool PutNotTakenInPlace(const QString& file) {
    const QString scratch = file + QStringLiteral(".next");
    QFile next(scratch);
    if (!next.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QByteArray notTaken = velmora::prefsfaults::NotTaken();
    if (next.write(notTaken) != notTaken.size()) return false;
    next.close();
    if (::rename(QFile::encodeName(scratch).constData(), QFile::encodeName(file).constData()) != 0) return false;
    QFile::remove(file + QStringLiteral(".unread"));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace velmora;
    const bool keep = argc > 1 && std::strcmp(argv[1], "keep") == 0;
    const prefsfaults::Settings sets[] = {prefsfaults::SetA(), prefsfaults::SetB()};
    const QString file = preferences::PreferencesFilePath();
    if (!Report('R')) return 1;
    for (unsigned round = 0;; ++round) {
        if (keep && !(PutNotTakenInPlace(file) && Report('K'))) return 1;
        preferences::StorePreferences(sets[round % 2], file);
        if (!Report(static_cast<char>('A' + round % 2))) return 1;
    }
}
