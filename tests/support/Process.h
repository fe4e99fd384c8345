// Runs a program as a child process with its own environment, and collects
// its exit status, standard output and standard error.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace velmora::testing {

struct ProcessResult {
    bool exited = false;  // ended by exit(), not by a signal
    int status = -1;      // exit status when exited
    int signal = 0;       // the signal that ended it otherwise
    long maxRssKiB = 0;   // the child's peak resident memory
    std::string out;
    std::string err;
};

// env: variables to set (or, with an empty value and unset = true, remove)
// on top of this process's environment.
struct EnvChange {
    std::string name;
    std::string value;
    bool unset = false;
};

// A new, empty folder of the user's own in the system's temporary folder, its
// name starting with prefix.
std::string MakeTempFolder(const std::string& prefix);

#if !defined(_WIN32)
// program is looked up in PATH when it holds no slash; it runs in
// workingFolder when one is given, else in this process's folder. Standard
// input is empty; the outputs go to files, so that a large one cannot block.
// (POSIX systems.)
ProcessResult RunProcess(const std::string& program,
                         const std::vector<std::string>& args,
                         const std::vector<EnvChange>& env = {},
                         const std::filesystem::path& workingFolder = {});
#endif

}  // namespace velmora::testing
