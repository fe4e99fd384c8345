// The desktop program's front on freedesktop systems. A start that only
// names files ("Open With > Velmora", say), or nothing at all, hands them
// to the Velmora that runs in this session (or brings it to the front)
// without loading any of the toolkit: its libraries alone take several
// times as long to load as the whole hand-over. Every other start becomes
// velmora-panel, the program itself, which reads the command line with
// Qt's parser and runs (or hands over, when it finds another that started
// at the same moment).
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/Front.h"
#include "platform/HandOver.h"

namespace {

namespace app = velmora::app;
namespace handover = velmora::platform::handover;

constexpr const char* kProgram = "velmora-panel";

// The names of a command line that names nothing else: none when it holds
// an option (those are the program's to read).
std::optional<std::vector<std::string>> PlainNames(int argc, char** argv) {
    std::vector<std::string> names;
    int first = 1;
    const bool endOfOptions = argc > 1 && std::strcmp(argv[1], "--") == 0;
    if (endOfOptions) first = 2;
    for (int i = first; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!endOfOptions && !argument.empty() && argument.front() == '-') return std::nullopt;
        names.push_back(argument);
    }
    return names;
}

// The program beside this one: where the system says this one is, else
// where it was started from, else on the PATH.
std::string ProgramBeside(const char* argv0) {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string here = length > 0 ? std::string(self, static_cast<std::size_t>(length)) : std::string(argv0);
    const std::size_t slash = here.rfind('/');
    return slash == std::string::npos ? std::string(kProgram) : here.substr(0, slash + 1) + kProgram;
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto names = PlainNames(argc, argv)) {
        // The running program takes the files (or, without files, comes to
        // the front). When none runs, the program started here reads the
        // same names again, and says itself which it cannot open.
        const app::StartFiles files = app::FilesOfStart(*names);
        std::string said;
        if (const auto status = app::HandToRunningProgram(files, handover::DefaultSocketPath(), said)) {
            std::fputs(said.c_str(), stderr);
            return *status;
        }
    }
    // The same arguments, and the same name (the window system's class of
    // the windows comes from it).
    const std::string program = ProgramBeside(argc > 0 ? argv[0] : "velmora");
    if (program.find('/') != std::string::npos)
        ::execv(program.c_str(), argv);
    else
        ::execvp(program.c_str(), argv);
    std::fprintf(stderr, "velmora: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return 127;
}
