// The classic Mac OS resource-fork layout (header, resource map, type list,
// reference list), and AppleDouble companion files that carry a fork and
// Finder info on volumes without forks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "metadata/BinaryStream.h"

namespace velmora::metadata {

// A resource fork: a stretch of a stream (a whole macOS named fork, or the
// resource-fork entry of an AppleDouble file). A look-up reads only the
// fork's header, its map and the one resource asked for.
class ResourceFork {
public:
    // A fork held in memory.
    explicit ResourceFork(std::string forkBytes);
    // The `length` bytes at `offset` in the stream; several forks and
    // AppleDouble entries may share one stream.
    ResourceFork(std::shared_ptr<BinaryStream> stream, std::int64_t offset, std::int64_t length);

    // The bytes of the resource of that four-character type and id, or the
    // empty text when there is none, the map is damaged or a read fails.
    std::string GetResource(std::string_view type, std::int16_t id) const;
    void Close();

private:
    // Up to n bytes of the fork from `at`, never past its end.
    std::string ReadAt(std::uint64_t at, std::uint64_t n) const;

    std::shared_ptr<BinaryStream> stream_;
    std::int64_t offset_ = 0;
    std::int64_t length_ = 0;
};

// What a search of a resource map found: the offset of the resource's data
// from the start of the fork's data area, and how many type entries and
// references the search looked at.
struct MapSearch {
    std::optional<std::uint32_t> dataOffset;
    std::size_t entriesExamined = 0;
};

// Searches a resource map (its bytes from the map's start) for one
// resource. Only the first entry of the type is followed, as the Resource
// Manager does (types are unique in a sound map), so each type entry and
// each reference is looked at once at most.
MapSearch SearchResourceMap(std::string_view map, std::string_view type, std::int16_t id);

// Finder info: type code (bytes 0-3), creator, Finder flags (bytes 8-9) and
// more, 32 bytes in all (fewer when cut short).
struct FinderInfo {
    std::string bytes;

    // The type code, or empty when it is missing or all NUL.
    std::string TypeCode() const;
    // The alias flag (0x8000 of the Finder flags).
    bool IsAlias() const;
};

// An AppleDouble file (header 00 05 16 07): its Finder info (entry 9) and
// where its resource fork (entry 2) lies. An entry that claims bytes the
// file does not hold is damaged and counts as absent; of two sound entries
// of one kind the first counts.
class AppleDouble {
public:
    // Reads the header and the entries from the stream's start, and the
    // Finder info; none when the stream holds no AppleDouble file. The
    // stream is kept for the fork.
    static std::optional<AppleDouble> Read(std::shared_ptr<BinaryStream> stream);
    // The same over bytes held in memory.
    static std::optional<AppleDouble> Read(std::string bytes);

    const FinderInfo& Info() const { return info_; }
    bool HasResourceFork() const { return forkLength_ > 0; }
    // The resource fork, or none when the file has none or an empty one.
    std::optional<ResourceFork> OpenResourceFork() const;

private:
    std::shared_ptr<BinaryStream> stream_;
    FinderInfo info_;
    std::int64_t forkOffset_ = 0;
    std::int64_t forkLength_ = 0;
};

}  // namespace velmora::metadata
