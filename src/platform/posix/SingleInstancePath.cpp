// The hand-over socket's place on POSIX systems (Linux, macOS).
#include "platform/HandOver.h"

#include <cstdlib>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace velmora::platform::handover {

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

bool Absolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

// A real folder (not a link), owned by this user, that nobody else may enter.
bool PrivateFolder(const std::string& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// The socket's path in folder, when the folder is (or is now made) this
// user's private folder and the path fits in a socket address.
std::string SocketIn(const std::string& folder, const char* name, bool make) {
    const std::string path = folder + "/" + name;
    if (path.size() >= sizeof(sockaddr_un{}.sun_path)) return {};
    const bool usable = make ? MakePrivateFolder(folder) : PrivateFolder(folder);
    return usable ? path : std::string();
}

std::string HomeFolder() {
    const std::string home = Environment("HOME");
    if (Absolute(home)) return home;
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? std::string(entry->pw_dir) : std::string();
}

}  // namespace

bool MakePrivateFolder(const std::string& folder) {
    ::mkdir(folder.c_str(), 0700);  // may exist already
    return PrivateFolder(folder);
}

std::string DefaultSocketPath() {
    const std::string runtime = Environment("XDG_RUNTIME_DIR");
    if (Absolute(runtime)) {
        if (std::string path = SocketIn(runtime, "velmora-instance", false); !path.empty()) return path;
    }

    // The temporary folder is everyone's: another user may have made the
    // folder of this name first, and then it is not used.
    std::string temporary = Environment("TMPDIR");
    if (!Absolute(temporary)) temporary = "/tmp";
    while (temporary.size() > 1 && temporary.back() == '/') temporary.pop_back();
    const std::string user = std::to_string(::getuid());
    if (std::string path = SocketIn(temporary + "/velmora-" + user, "instance", true); !path.empty()) return path;

    // The user's cache folder, which only the user can make things in.
    std::string cache = Environment("XDG_CACHE_HOME");
    if (!Absolute(cache)) {
        const std::string home = HomeFolder();
        if (!Absolute(home)) return {};
        cache = home + "/.cache";
    }
    ::mkdir(cache.c_str(), 0700);  // may exist already
    return SocketIn(cache + "/velmora-" + user, "instance", true);
}

}  // namespace velmora::platform::handover
