// The desktop program's front on freedesktop systems. A start that only
// names files ("Open With > Velmora", say) hands them to the Velmora that
// runs in this session without loading any of the toolkit: its libraries
// alone take several times as long to load as the whole hand-over. Every
// other start becomes velmora-panel, the program itself, which reads the
// command line with Qt's parser and runs (or hands over, when it finds
// another that started at the same moment).
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/HandOver.h"

namespace {

namespace handover = velmora::platform::handover;

constexpr const char* kProgram = "velmora-panel";

// The files of a command line that names nothing else: none when it holds
// an option (those are the program's to read).
std::optional<std::vector<std::string>> PlainFiles(int argc, char** argv) {
    std::vector<std::string> files;
    int first = 1;
    const bool endOfOptions = argc > 1 && std::strcmp(argv[1], "--") == 0;
    if (endOfOptions) first = 2;
    for (int i = first; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.empty()) continue;
        if (!endOfOptions && argument.front() == '-') return std::nullopt;
        files.push_back(handover::AbsolutePath(argument));
    }
    return files;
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
    if (const auto files = PlainFiles(argc, argv); files && !files->empty()) {
        switch (handover::HandOver(*files, handover::DefaultSocketPath())) {
        case handover::Outcome::Handed: return 0;
        case handover::Outcome::NotTaken: std::fputs(handover::kNotTakenMessage, stderr); return 1;
        case handover::Outcome::Nobody: break;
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
