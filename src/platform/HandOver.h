// The single-instance hand-over as a later start sees it: what it says to
// the running program, where it finds it, and its own end of the channel.
// Standard C++ (and the system's sockets) only, so that a start that only
// hands its files over never loads the toolkit.
//
// A message is a header line, each path's bytes followed by a NUL, then one
// more NUL; the running program answers "OK\n" once it has taken the files.
// A message without paths asks the running program to come to the front.
// Paths are the file system's bytes, whatever their encoding: a name that is
// not UTF-8 reaches the reader unchanged.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform::handover {

inline constexpr std::string_view kHeader = "VELMORA-OPEN/2\n";
inline constexpr std::string_view kAnswer = "OK\n";

inline constexpr std::size_t kMaxMessageBytes = 256 * 1024;
inline constexpr std::size_t kMaxPaths = 1000;
inline constexpr std::size_t kMaxPathBytes = 4096;
// Clients the running program serves at a time; later ones wait in the
// socket's queue until a place is free.
inline constexpr int kMaxClients = 8;
// A client that has not sent its whole message by then is dropped.
inline constexpr int kClientDeadlineMs = 3000;
// How long a later start waits for each message to be taken (a busy
// program, one still coming up, or one making its lost socket again) before
// it gives up and says so. Longer than the client deadline, so that
// strangers holding every place cannot turn it away.
inline constexpr int kPatienceMs = 10000;

// True for a path the running program takes: absolute, NUL-free, not empty,
// at most kMaxPathBytes.
bool AcceptablePath(std::string_view path);

// One message for the paths (every one acceptable, at most kMaxPaths, and
// the whole within kMaxMessageBytes).
std::string EncodeMessage(const std::vector<std::string>& paths);
// The paths of a whole message, or none when anything in it breaks the
// rules (header, size, count, path rules, end marker).
std::optional<std::vector<std::string>> DecodeMessage(std::string_view message);
// A whole message has arrived: it ends with the end marker.
bool Complete(std::string_view buffer);
// The paths in messages that each keep the rules, in order (no paths: one
// message without any); none when a path is not acceptable.
std::optional<std::vector<std::string>> Messages(const std::vector<std::string>& paths);

// This user's hand-over socket: in XDG_RUNTIME_DIR when that folder is the
// user's own and closed to others, else in a folder of the temporary folder
// named after the user's id, else (when another user holds that name) in
// the user's cache folder; empty when no such place can be made.
std::string DefaultSocketPath();
// Makes folder (user-only) when it is missing; true when it is then a real
// folder of this user's that nobody else may enter.
bool MakePrivateFolder(const std::string& folder);

enum class Outcome {
    Handed,    // the running program took every file
    Nobody,    // no program runs (known at once)
    NotTaken,  // a program runs but did not take the files in time
};

struct Delivery {
    Outcome outcome = Outcome::Nobody;
    // The files the running program took, also when it did not take them all.
    std::size_t taken = 0;
};

// Gives the files to the program listening on socketPath, message after
// message, waiting up to patienceMs for each to be taken while that program
// is busy; no files ask it to come to the front. Nobody at once when no
// program runs.
Delivery HandOver(const std::vector<std::string>& absolutePaths,
                  const std::string& socketPath,
                  int patienceMs = kPatienceMs);

}  // namespace velmora::platform::handover
