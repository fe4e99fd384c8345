// The files of a run, one after another: each PATH of the command line as it
// is given, and with -r the files inside each PATH that is a folder.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::tool {

// The path of a file named on the command line or found by the walk: its
// bytes as they are, or on Windows its UTF-8 made wide.
std::filesystem::path PathOf(std::string_view given);

// Without recursion, the PATHs as given. With it, a PATH that is a folder
// (or a link to one) is walked depth-first: its entries, files and folders
// together, in the order of the bytes of their names, each folder's files
// where the folder comes; the AppleDouble companions "._NAME" passed over,
// links to files followed and links to folders not. Every other entry is
// given, whatever its kind: the reader tells what it is not. A folder that
// cannot be listed is given itself, for the reader to report as a folder.
// A file's path is its folder's path as given, a separator when that does
// not end in one, and its name. Folders are listed as the walk comes to
// them, so that it begins at once and holds only the folders it is in.
class FileWalk {
public:
    FileWalk(std::vector<std::string_view> given, bool recursive);

    // The next file's path (UTF-8 on Windows), or none after the last.
    std::optional<std::string> Next();
    // The files known so far: those given out, those of the folders listed
    // and the PATHs not yet reached.
    std::size_t Known() const { return givenOut_ + waiting_ + (given_.size() - nextGiven_); }

private:
    struct Entry {
        std::string name;
        bool folder = false;
    };
    struct Folder {
        std::string path;  // ending in a separator
        std::vector<Entry> entries;
        std::size_t next = 0;
    };
    // Lists the folder and goes into it; false when it cannot be listed.
    bool Enter(std::string path);

    std::vector<std::string_view> given_;
    bool recursive_;
    std::size_t nextGiven_ = 0;
    std::vector<Folder> open_;  // the folders the walk is in, innermost last
    std::size_t givenOut_ = 0;
    std::size_t waiting_ = 0;  // the files of the listed folders not yet given out
};

}  // namespace velmora::tool
