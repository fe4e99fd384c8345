// A reference to an item of the file system, as the reader sees it: a folder
// test, an alias test, a name, a four-character type code and a resource fork.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "metadata/BinaryStream.h"
#include "metadata/ResourceFork.h"

namespace velmora::metadata {

class FileRef {
public:
    FileRef() = default;
    explicit FileRef(std::filesystem::path path);

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path AbsolutePath() const;

    // True when the item exists (a link is followed).
    bool Exists() const;
    // A folder; a symbolic link to a folder is a folder, a link to a file is
    // that file.
    bool Directory() const;
    // A macOS alias file: Finder info with the alias flag (0x8000), or a file
    // that begins with the bookmark signature "book" + 4 NUL bytes + "mark".
    bool Alias() const;
    // The same test on a stream already open on the file's data (so a read
    // opens the file once); the stream's position is kept, and a failed read
    // of it raises StreamError.
    bool Alias(BinaryStream& stream) const;
    // The file's name with its extension, as bytes of the file system.
    std::string Name() const;
    // The four-character type code from the Finder info (on macOS the
    // file's own, elsewhere the AppleDouble companion "._NAME"), or empty.
    std::string MacType() const;

    // While a stream opened here stays open, the reference keeps what it
    // learnt of the AppleDouble companion, so the alias test, the type code
    // and the resource fork of one read look it up once. (A reference is
    // therefore not to be shared between threads.)
    std::unique_ptr<BinaryStream> OpenAsBinaryFile() const;
    // The file's resource fork (macOS named fork, else the AppleDouble
    // companion's resource-fork entry), or none.
    std::optional<ResourceFork> OpenResourceFork() const;

private:
    struct Opening;
    // The companion "._NAME" beside the file, or none: looked up once per
    // opening while a stream opened here is open, else afresh.
    std::optional<AppleDouble> Companion() const;
    FinderInfo FinderInfoOfFile() const;

    std::filesystem::path path_;
    // Owned by the stream of the current opening; gone once it closes.
    mutable std::weak_ptr<Opening> opening_;
};

}  // namespace velmora::metadata
