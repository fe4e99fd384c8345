// A start's files on their way to the Velmora that runs in this session:
// the names of the command line made absolute (the running program has
// another current folder), a line for each name that cannot be handed
// over, and what the start says and ends with once the running program has
// them, or not. The standard library only: the front that hands files
// over loads none of the toolkit.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/HandOver.h"

namespace velmora::app {

struct StartFiles {
    // The files, as absolute paths in the file system's bytes, in their order.
    std::vector<std::string> paths;
    // For each other name, "velmora: NAME: cannot be opened (REASON)" and a
    // line break.
    std::string refused;
};

StartFiles FilesOfStart(const std::vector<std::string>& names);

// Gives the files to the Velmora that runs in this session; without files
// it comes to the front. The start's exit status (1 when a name was
// refused or a file was not taken), with what the start has to say on
// standard error added to said; none when no Velmora runs, and then this
// start is the program and says nothing yet.
std::optional<int> HandToRunningProgram(const StartFiles& files,
                                        const std::string& socketPath,
                                        std::string& said,
                                        int patienceMs = platform::handover::kPatienceMs);

// What a start says when the running program took only taken of its total
// files (none, and nothing to take: it did not come to the front).
std::string NotTakenMessage(std::size_t taken, std::size_t total);

}  // namespace velmora::app
