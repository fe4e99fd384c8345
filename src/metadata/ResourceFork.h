// The classic Mac OS resource-fork layout (header, resource map, type list,
// reference list), and AppleDouble companion files that carry a fork and
// Finder info on volumes without forks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::metadata {

class ResourceFork {
public:
    // Takes the fork's bytes; nothing is parsed until a resource is asked for.
    explicit ResourceFork(std::string forkBytes);

    // The bytes of the resource of that four-character type and id, or the
    // empty text when there is none or the map is damaged.
    std::string GetResource(std::string_view type, std::int16_t id) const;
    void Close();

private:
    std::string bytes_;
};

// What an AppleDouble file (header 00 05 16 07) holds for its file.
struct AppleDouble {
    std::string resourceFork;  // entry 2, empty when absent
    std::string finderInfo;    // entry 9, empty when absent

    // Parses the bytes of an AppleDouble file; none when they are not one.
    static std::optional<AppleDouble> Parse(std::string_view bytes);

    // Finder info fields: the type code (bytes 0-3) and the alias flag
    // (0x8000 of the Finder flags, bytes 8-9).
    std::string TypeCode() const;
    bool IsAlias() const;
};

}  // namespace velmora::metadata
