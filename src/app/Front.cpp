/*
 * Prepares a start's file names and offers them to the running program, turning the outcome into
 * an exit status and text for standard error. FilesOfStart sorts the names into absolute paths and
 * refusal lines by way of AbsolutePath; HandToRunningProgram sends the paths and appends those
 * lines only once a running program has been reached.
 */
#include "app/Front.h"

#include <filesystem>
#include <system_error>

namespace velmora::app {

namespace handover = platform::handover;

namespace {

// The file's absolute path, or why it has none that the running program
// could take.
std::string AbsolutePath(const std::string& name, std::string& reason) {
    std::filesystem::path path(name);
    if (!path.is_absolute()) {
        // The error_code overload reports a missing folder instead of throwing.
        std::error_code error;
        const std::filesystem::path here = std::filesystem::current_path(error);
        if (error) {
            reason = error == std::errc::no_such_file_or_directory
                         ? "the current folder no longer exists"
                         : "the current folder cannot be found: " + error.message();
            return {};
        }
        // Joined only: links and ".." stay as written, and whether the file exists is not checked.
        path = here / path;
    }
    std::string absolute = path.string();
    if (!handover::AcceptablePath(absolute)) {
        reason = "its path is longer than " + std::to_string(handover::kMaxPathBytes) + " bytes";
        return {};
    }
    return absolute;
}

}  // namespace

StartFiles FilesOfStart(const std::vector<std::string>& names) {
    StartFiles files;
    for (const std::string& name : names) {
        if (name.empty()) continue;
        std::string reason;
        std::string path = AbsolutePath(name, reason);
        // An empty path marks a refusal; it cannot be a real result, as empty names are skipped
        // above.
        if (path.empty())
            files.refused += "velmora: " + name + ": cannot be opened (" + reason + ")\n";
        else
            files.paths.push_back(std::move(path));
    }
    return files;
}

std::optional<int> HandToRunningProgram(const StartFiles& files,
                                        const std::string& socketPath,
                                        std::string& said,
                                        int patienceMs) {
    const handover::Delivery delivery = handover::HandOver(files.paths, socketPath, patienceMs);
    // Leaves said untouched, even with refused names, since this start then goes on as the
    // program.
    if (delivery.outcome == handover::Outcome::Nobody) return std::nullopt;
    said += files.refused;
    if (delivery.outcome == handover::Outcome::NotTaken) {
        said += NotTakenMessage(delivery.taken, files.paths.size());
        return 1;
    }
    // One refused name makes the status 1, even when every path was delivered.
    return files.refused.empty() ? 0 : 1;
}

std::string NotTakenMessage(std::size_t taken, std::size_t total) {
    // Tested before taken, or a start without files would get the message about files not opened.
    if (total == 0)
        return "velmora: the running Velmora did not come to the front in time (it is busy or does not answer)\n";
    if (taken == 0)
        return "velmora: the running Velmora did not take the files in time (it is busy or does not answer); "
               "they were not opened\n";
    return "velmora: the running Velmora took " + std::to_string(taken) + " of " + std::to_string(total) +
           " files; the others were not opened\n";
}

}  // namespace velmora::app
