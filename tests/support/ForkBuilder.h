// Builds classic resource forks, the AppleDouble companions ("._NAME")
// that carry them, and Finder info.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Bytes.h"

namespace velmora::testing {

// One resource; `declaredSize`, when given, is written in place of the
// data's size.
struct ForkResource {
    std::string type;
    std::int16_t id;
    std::string data;
    std::optional<std::uint32_t> declaredSize = std::nullopt;
};

// The fork's bytes, and where the builder put the map, for tests that
// damage them. The data starts at 256, each resource's size in front of it.
struct ForkLayout {
    std::string bytes;
    std::size_t mapOffset = 0;
    std::size_t typeList = 0;  // absolute offset of the type list
};

// The resources of one type share a type entry, in the order of their
// type's first resource.
inline ForkLayout BuildFork(const std::vector<ForkResource>& resources) {
    constexpr std::size_t kDataOffset = 256;
    std::string data;
    std::map<std::string, std::vector<std::pair<std::int16_t, std::size_t>>> byType;
    std::vector<std::string> typeOrder;
    for (const auto& r : resources) {
        if (byType.find(r.type) == byType.end()) typeOrder.push_back(r.type);
        byType[r.type].emplace_back(r.id, data.size());
        data += Be32(r.declaredSize.value_or(static_cast<std::uint32_t>(r.data.size()))) + r.data;
    }
    // Type list, then the reference lists behind it.
    const std::size_t typeCount = typeOrder.size();
    std::string typeList = Be16(typeCount - 1);
    std::string refLists;
    const std::size_t refStart = 2 + 8 * typeCount;
    for (const auto& type : typeOrder) {
        const auto& refs = byType[type];
        typeList += type + Be16(refs.size() - 1) + Be16(refStart + refLists.size());
        for (const auto& [id, offset] : refs) {
            // id, no name, attributes 0 and the 3-byte data offset, handle
            refLists += Be16(static_cast<std::uint16_t>(id)) + Be16(0xFFFF) + '\0' + Be32(offset).substr(1) + Be32(0);
        }
    }
    const std::size_t mapOffset = kDataOffset + data.size();
    std::string map(16, '\0');  // copy of the header, unused
    map += Be32(0) + Be16(0) + Be16(0);
    map += Be16(28) + Be16(28 + typeList.size() + refLists.size());
    map += typeList + refLists;
    std::string header = Be32(kDataOffset) + Be32(mapOffset) + Be32(data.size()) + Be32(map.size());
    std::string fork = header + std::string(kDataOffset - header.size(), '\0') + data + map;
    return {fork, mapOffset, mapOffset + 28};
}

// A map whose 65,535 type entries are all "8BIM" and all point at the same
// 65,535 references, which lie over the type list itself (none of them of
// id 1058).
inline std::string RepeatedTypeMap() {
    constexpr unsigned kTypes = 65535;
    std::string typeList = Be16(kTypes - 1);
    for (unsigned t = 0; t < kTypes; ++t) typeList += "8BIM" + Be16(0xFFFE) + Be16(2);
    typeList.resize(2 + 65535 * 12, '\0');  // room for every reference
    return std::string(24, '\0') + Be16(28) + Be16(0) + typeList;
}

// A fork of the header and `map` alone, no data.
inline std::string ForkOfMap(const std::string& map) { return Be32(16) + Be32(16) + Be32(0) + Be32(map.size()) + map; }

// One entry of an AppleDouble file (2: the resource fork, 3: the real
// name, 9: Finder info); `declaredLength`, when given, is written in place
// of the bytes' length.
struct AppleDoubleEntry {
    std::uint32_t id;
    std::string bytes;
    std::optional<std::uint32_t> declaredLength = std::nullopt;
};

// The header, the entry descriptors (12 bytes each, from 26), then the
// entries' bytes in order.
inline std::string BuildAppleDouble(const std::vector<AppleDoubleEntry>& entries) {
    std::string out = Be32(0x00051607) + Be32(0x00020000) + std::string(16, '\0') + Be16(entries.size());
    std::size_t offset = out.size() + 12 * entries.size();
    std::string body;
    for (const auto& e : entries) {
        out += Be32(e.id) + Be32(offset) + Be32(e.declaredLength.value_or(static_cast<std::uint32_t>(e.bytes.size())));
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

}  // namespace velmora::testing
