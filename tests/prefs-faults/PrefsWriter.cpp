// Writes the preferences file over and over, alternating two sets of
// settings, and reports each finished write with one byte on standard
// output. The tests kill it at random moments.
#include <unistd.h>

#include <memory>

#include "QuietPlatform.h"
#include "Settings.h"
#include "settings/Preferences.h"

int main() {
    using namespace velmora;
    platform::SetPlatform(std::make_unique<prefsfaults::QuietPlatform>());
    const prefsfaults::Settings sets[] = {prefsfaults::SetA(), prefsfaults::SetB()};
    for (unsigned round = 0;; ++round) {
        sets[round % 2].Assign();
        preferences::CreatePref();
        const char done = static_cast<char>('A' + round % 2);
        if (::write(1, &done, 1) != 1) return 1;
    }
}
