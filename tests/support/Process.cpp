/*
 * Makes private temporary folders and, on POSIX systems, runs a child process to its end.
 * RunProcess creates one such folder, builds the child's environment and argument arrays, starts
 * it with its outputs sent to two files there, and waits. Only after the child has ended are the
 * files read into the result and the folder removed.
 */
#include "Process.h"

#include <filesystem>
#include <random>
#include <stdexcept>

#if !defined(_WIN32)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;
#endif

namespace velmora::testing {

// Tries up to 100 random names and throws when all of them are taken; create_directory itself
// throws on other failures, such as a missing parent.
std::string MakeTempFolder(const std::string& prefix) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto folder = std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
        // False when the name is taken: another try with another name.
        if (std::filesystem::create_directory(folder)) {
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
            return folder.string();
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

#if !defined(_WIN32)
namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

ProcessResult RunProcess(const std::string& program,
                         const std::vector<std::string>& args,
                         const std::vector<EnvChange>& env,
                         const std::filesystem::path& workingFolder) {
    // Output goes to files, so that a large output cannot block the child.
    const std::filesystem::path folder = MakeTempFolder("velmora-proc-");
    const std::string outPath = (folder / "out").string();
    const std::string errPath = (folder / "err").string();

    // An inherited variable named in env is dropped here and added below unless it is unset, so no
    // name appears twice through a change: with A=0 inherited and A changed to 1, the child gets
    // only A=1.
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const EnvChange& change : env) replaced = replaced || change.name == name;
        if (!replaced) environment.push_back(entry);
    }
    for (const EnvChange& change : env) {
        if (!change.unset) environment.push_back(change.name + "=" + change.value);
    }

    // posix_spawnp wants null-terminated arrays of writable char pointers, hence the copies. Each
    // vector of strings is complete before pointers into it are taken, since growing it could move
    // the characters.
    std::vector<char*> argv;
    std::string programCopy = program;
    argv.push_back(programCopy.data());
    std::vector<std::string> argsCopy = args;
    for (std::string& a : argsCopy) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order added, so the outputs are opened before the child changes
    // folder.
    if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::filesystem::remove_all(folder);
        throw std::runtime_error("cannot start " + program);
    }
    int wstatus = 0;
    rusage usage{};
    // A signal handled in this process can end the wait early with -1, so it is repeated. wait4
    // also fills in the child's resource usage.
    while (::wait4(pid, &wstatus, 0, &usage) < 0) {
    }

    ProcessResult result;
    result.exited = WIFEXITED(wstatus);
    // A child that calls exit(3) gives status 3 and signal 0; one killed by SIGKILL gives status
    // -1 and signal 9.
    result.status = result.exited ? WEXITSTATUS(wstatus) : -1;
    result.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
    result.maxRssKiB = usage.ru_maxrss;
    result.out = ReadAll(outPath);
    result.err = ReadAll(errPath);
    std::filesystem::remove_all(folder);
    return result;
}
#endif

}  // namespace velmora::testing
