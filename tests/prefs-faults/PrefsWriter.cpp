// Writes the preferences file over and over and reports each finished write
// with one byte on standard output. The tests kill it at random moments.
//   (no argument)  alternates two sets of settings
//   keep           puts a file that the program does not take in place
//                  (renamed into place, whole), then writes the settings,
//                  which keeps that file aside first
#include <unistd.h>

#include <QByteArray>
#include <QFile>

#include <cstring>
#include <memory>

#include "QuietPlatform.h"
#include "Settings.h"
#include "settings/Preferences.h"

int main(int argc, char** argv) {
    using namespace velmora;
    platform::SetPlatform(std::make_unique<prefsfaults::QuietPlatform>());
    const bool keep = argc > 1 && std::strcmp(argv[1], "keep") == 0;
    const prefsfaults::Settings sets[] = {prefsfaults::SetA(), prefsfaults::SetB()};
    const QString file = preferences::PreferencesFilePath();
    for (unsigned round = 0;; ++round) {
        if (keep) {
            const QString scratch = file + QStringLiteral(".next");
            QFile next(scratch);
            if (!next.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
            const QByteArray notTaken = prefsfaults::NotTaken();
            if (next.write(notTaken) != notTaken.size()) return 1;
            next.close();
            if (::rename(QFile::encodeName(scratch).constData(), QFile::encodeName(file).constData()) != 0) return 1;
            QFile::remove(file + QStringLiteral(".unread"));
        }
        sets[round % 2].Assign();
        preferences::CreatePref();
        const char done = static_cast<char>('A' + round % 2);
        if (::write(1, &done, 1) != 1) return 1;
    }
}
