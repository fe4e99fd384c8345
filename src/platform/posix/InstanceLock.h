// The lock that makes a program the one that runs in this session: a
// regular file of this user beside the hand-over socket, locked for as long
// as the program runs. The running program takes it; a later start only
// asks whether somebody holds it (then the running program's socket may be
// missing for a moment: it is just coming up, or making its socket again).
#pragma once

#include <string>

namespace velmora::platform::instance_lock {

// The lock file's path for the socket at socketPath.
std::string PathFor(const std::string& socketPath);

// Takes the lock, making its file when there is none: the locked file's
// descriptor, or -1 when another program holds it (heldByAnother set) or
// the file is not a regular file of this user.
int Take(const std::string& socketPath, bool& heldByAnother);

// True while another program holds the lock. Asked without making the file
// and without waiting.
bool HeldByAnother(const std::string& socketPath);

}  // namespace velmora::platform::instance_lock
