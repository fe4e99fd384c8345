// Builds classic resource forks and AppleDouble files for the tests.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Bytes.h"
#include "ScratchFolder.h"

namespace velmora::metadata::testing {

using velmora::testing::Be16;
using velmora::testing::Be32;
using velmora::testing::Bytes;
using velmora::testing::ScratchFolder;

// The type must be exactly four characters, because BuildFork copies it unpadded into a fixed
// 8-byte entry of the type list.
struct Resource {
    std::string type;
    std::int16_t id;
    std::string data;
};

// Where the builder put things, for tests that damage them.
struct ForkLayout {
    std::string bytes;
    std::size_t mapOffset = 0;
    std::size_t typeList = 0;  // absolute offset of the type list
};

// Lays the fork out as a header padded to 256 bytes, the resource data, then the map. Types keep
// the order of first appearance, and resources of one type are grouped even when they are not
// adjacent in the input.
inline ForkLayout BuildFork(const std::vector<Resource>& resources) {
    constexpr std::size_t kDataOffset = 256;
    std::string data;
    std::map<std::string, std::vector<std::pair<std::int16_t, std::size_t>>> byType;
    std::vector<std::string> typeOrder;
    for (const auto& r : resources) {
        if (byType.find(r.type) == byType.end()) typeOrder.push_back(r.type);
        // Notes the offset before the data grows, so it points at the resource's 4-byte length and
        // is relative to the data area.
        byType[r.type].emplace_back(r.id, data.size());
        data += Be32(static_cast<unsigned long>(r.data.size())) + r.data;
    }
    // Type list, then the reference lists behind it.
    const std::size_t typeCount = typeOrder.size();
    // Counts are stored less one. With no resources, the mask turns 0 - 1 into 0xFFFF.
    std::string typeList = Be16(static_cast<unsigned>((typeCount - 1) & 0xFFFF));
    std::string refLists;
    // Reference lists are addressed from the start of the type list: a 2-byte count and 8 bytes
    // for each type, so two types put the first list at 18.
    const std::size_t refStart = 2 + 8 * typeCount;
    for (const auto& type : typeOrder) {
        const auto& refs = byType[type];
        typeList += type + Be16(static_cast<unsigned>(refs.size() - 1)) +
                    Be16(static_cast<unsigned>(refStart + refLists.size()));
        for (const auto& [id, offset] : refs) {
            // Each reference takes 12 bytes: id, 0xFFFF for no name, an attribute byte, the low
            // three bytes of the data offset, and four zero bytes.
            refLists += Be16(static_cast<std::uint16_t>(id)) + Be16(0xFFFF) + '\0' +
                        Be32(static_cast<unsigned long>(offset)).substr(1) + Be32(0);
        }
    }
    const std::size_t mapOffset = kDataOffset + data.size();
    std::string map(16, '\0');  // copy of the header, unused
    map += Be32(0) + Be16(0) + Be16(0);
    // The map's fixed part is 16 + 8 + 4 = 28 bytes, so the type list starts at 28.
    map += Be16(28) + Be16(static_cast<unsigned>(28 + typeList.size() + refLists.size()));
    map += typeList + refLists;
    std::string header = Be32(kDataOffset) + Be32(static_cast<unsigned long>(mapOffset)) +
                         Be32(static_cast<unsigned long>(data.size())) + Be32(static_cast<unsigned long>(map.size()));
    std::string fork = header + std::string(kDataOffset - header.size(), '\0') + data + map;
    return {fork, mapOffset, mapOffset + 28};
}

struct AppleDoubleEntry {
    std::uint32_t id;
    std::string bytes;
};

inline std::string BuildAppleDouble(const std::vector<AppleDoubleEntry>& entries) {
    std::string out = Be32(0x00051607) + Be32(0x00020000) + std::string(16, '\0') +
                      Be16(static_cast<unsigned>(entries.size()));
    // The header is 26 bytes and each descriptor 12, so the body of a single entry starts at 38.
    std::size_t offset = out.size() + 12 * entries.size();
    std::string body;
    for (const auto& e : entries) {
        out += Be32(e.id) + Be32(static_cast<unsigned long>(offset)) + Be32(static_cast<unsigned long>(e.bytes.size()));
        offset += e.bytes.size();
        body += e.bytes;
    }
    return out + body;
}

// Finder info: type, creator, flags, then zeros to 32 bytes.
inline std::string FinderInfoBytes(const std::string& type, const std::string& creator, unsigned flags) {
    std::string info = type + creator + Be16(flags);
    info.append(32 - info.size(), '\0');
    return info;
}

}  // namespace velmora::metadata::testing
