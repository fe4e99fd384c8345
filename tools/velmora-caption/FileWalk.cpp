/*
 * Turns the PATHs of a run into file paths, one for each call, with a stack of listed folders in
 * place of recursion. Next() serves the innermost folder first and takes another PATH only when
 * the stack is empty; a folder it meets goes to Enter(), which lists, sorts and pushes it. Both
 * keep the counters in step, so the total known so far can be asked for between calls.
 */
#include "FileWalk.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace velmora::tool {

namespace fs = std::filesystem;

namespace {

#if defined(_WIN32)
constexpr char kSeparator = '\\';
bool EndsInSeparator(std::string_view path) {
    // After a drive such as "C:" a separator would change the meaning: "C:a" is relative to that
    // drive's current folder, "C:\a" is not.
    return !path.empty() && (path.back() == '\\' || path.back() == '/' || path.back() == ':');
}
std::string NameBytes(const fs::path& name) {
    const std::u8string utf8 = name.u8string();
    return std::string(utf8.begin(), utf8.end());
}
#else
constexpr char kSeparator = '/';
bool EndsInSeparator(std::string_view path) { return !path.empty() && path.back() == '/'; }
std::string NameBytes(const fs::path& name) { return name.native(); }
#endif

}  // namespace

fs::path PathOf(std::string_view given) {
#if defined(_WIN32)
    // The char8_t string makes the path decode the bytes as UTF-8; plain char would be read in the
    // system's code page.
    return fs::path(std::u8string(given.begin(), given.end()));
#else
    return fs::path(std::string(given));
#endif
}

FileWalk::FileWalk(std::vector<std::string_view> given, bool recursive)
    : given_(std::move(given)), recursive_(recursive) {}

bool FileWalk::Enter(std::string path) {
    std::error_code ec;
    fs::directory_iterator listing(PathOf(path), ec);
    if (ec) return false;
    Folder folder;
    folder.path = std::move(path);
    if (!EndsInSeparator(folder.path)) folder.path += kSeparator;
    std::size_t files = 0;
    for (const fs::directory_iterator end; listing != end; listing.increment(ec)) {
        if (ec) break;  // the entries read so far are walked
        const fs::directory_entry& entry = *listing;
        std::string name = NameBytes(entry.path().filename());
        if (name.starts_with("._")) continue;
        bool isFolder = false;
        // Asked first because is_directory follows links and would not tell a linked folder from a
        // real one.
        if (entry.is_symlink(ec)) {
            if (fs::is_directory(entry.path(), ec)) continue;  // a link to a folder is not followed
        } else {
            isFolder = entry.is_directory(ec);
        }
        if (!isFolder) ++files;
        folder.entries.push_back(Entry{std::move(name), isFolder});
    }
    // std::string compares its characters as unsigned bytes.
    std::sort(
        folder.entries.begin(), folder.entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    waiting_ += files;
    open_.push_back(std::move(folder));
    return true;
}

std::optional<std::string> FileWalk::Next() {
    for (;;) {
        while (!open_.empty()) {
            Folder& folder = open_.back();
            if (folder.next == folder.entries.size()) {
                open_.pop_back();
                continue;
            }
            // This reference and `folder` point into open_, which Enter() may reallocate, so
            // neither may be used once it has succeeded.
            const Entry& entry = folder.entries[folder.next++];
            std::string path = folder.path + entry.name;
            if (!entry.folder) {
                --waiting_;
            } else if (Enter(path)) {
                continue;
            }
            ++givenOut_;
            return path;
        }
        if (nextGiven_ == given_.size()) return std::nullopt;
        std::string path(given_[nextGiven_++]);
        std::error_code ec;
        // is_directory follows links, so a link given as a PATH is walked, unlike one found inside
        // a folder.
        if (recursive_ && fs::is_directory(PathOf(path), ec) && Enter(path)) continue;
        ++givenOut_;
        return path;
    }
}

}  // namespace velmora::tool
