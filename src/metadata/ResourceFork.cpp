#include "metadata/ResourceFork.h"

#include <cstddef>
#include <utility>

namespace velmora::metadata {

namespace {

// Big-endian reads at an offset; false when the bytes are not all there.
// The checks compare against what remains, so no sum can overflow.
bool Fits(std::string_view bytes, std::uint64_t offset, std::uint64_t need) {
    return offset <= bytes.size() && bytes.size() - offset >= need;
}

std::uint8_t Byte(std::string_view bytes, std::uint64_t offset) {
    return static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(offset)]);
}

bool U16(std::string_view bytes, std::uint64_t offset, std::uint32_t& out) {
    if (!Fits(bytes, offset, 2)) return false;
    out = (static_cast<std::uint32_t>(Byte(bytes, offset)) << 8) | Byte(bytes, offset + 1);
    return true;
}

bool U24(std::string_view bytes, std::uint64_t offset, std::uint32_t& out) {
    if (!Fits(bytes, offset, 3)) return false;
    out = (static_cast<std::uint32_t>(Byte(bytes, offset)) << 16) |
          (static_cast<std::uint32_t>(Byte(bytes, offset + 1)) << 8) | Byte(bytes, offset + 2);
    return true;
}

bool U32(std::string_view bytes, std::uint64_t offset, std::uint32_t& out) {
    if (!Fits(bytes, offset, 4)) return false;
    out = (static_cast<std::uint32_t>(Byte(bytes, offset)) << 24) |
          (static_cast<std::uint32_t>(Byte(bytes, offset + 1)) << 16) |
          (static_cast<std::uint32_t>(Byte(bytes, offset + 2)) << 8) | Byte(bytes, offset + 3);
    return true;
}

// Layout of the classic resource fork.
constexpr std::uint64_t kForkHeaderSize = 16;    // data offset, map offset, data length, map length
constexpr std::uint64_t kMapTypeListField = 24;  // offset of the type list, from the map's start
constexpr std::uint64_t kTypeEntrySize = 8;      // type, count - 1, reference-list offset
constexpr std::uint64_t kRefEntrySize = 12;      // id, name offset, attributes + data offset, handle

// Layout of an AppleDouble file.
constexpr std::uint32_t kAppleDoubleMagic = 0x00051607;
constexpr std::uint64_t kAppleDoubleHeaderSize = 26;  // magic, version, 16 filler bytes, entry count
constexpr std::uint64_t kAppleDoubleEntrySize = 12;   // id, offset, length
constexpr std::uint32_t kEntryResourceFork = 2;
constexpr std::uint32_t kEntryFinderInfo = 9;

}  // namespace

ResourceFork::ResourceFork(std::string forkBytes) : bytes_(std::move(forkBytes)) {}

std::string ResourceFork::GetResource(std::string_view type, std::int16_t id) const {
    const std::string_view fork = bytes_;
    if (type.size() != 4) return {};
    std::uint32_t dataOffset = 0;
    std::uint32_t mapOffset = 0;
    if (!Fits(fork, 0, kForkHeaderSize) || !U32(fork, 0, dataOffset) || !U32(fork, 4, mapOffset)) return {};

    std::uint32_t typeListField = 0;
    if (!U16(fork, std::uint64_t{mapOffset} + kMapTypeListField, typeListField)) return {};
    const std::uint64_t typeList = std::uint64_t{mapOffset} + typeListField;
    std::uint32_t typeCountField = 0;
    if (!U16(fork, typeList, typeCountField)) return {};
    // The field holds the count minus one; 0xFFFF means no types at all.
    const std::uint32_t typeCount = (typeCountField + 1) & 0xFFFF;

    // Each walk is bounded by its 16-bit count, so it always ends, whatever
    // the offsets point at.
    for (std::uint32_t t = 0; t < typeCount; ++t) {
        const std::uint64_t entry = typeList + 2 + std::uint64_t{t} * kTypeEntrySize;
        if (!Fits(fork, entry, kTypeEntrySize)) return {};
        if (fork.substr(static_cast<std::size_t>(entry), 4) != type) continue;
        std::uint32_t refCountField = 0;
        std::uint32_t refListField = 0;
        U16(fork, entry + 4, refCountField);
        U16(fork, entry + 6, refListField);
        const std::uint32_t refCount = (refCountField + 1) & 0xFFFF;
        const std::uint64_t refList = typeList + refListField;
        for (std::uint32_t r = 0; r < refCount; ++r) {
            const std::uint64_t ref = refList + std::uint64_t{r} * kRefEntrySize;
            if (!Fits(fork, ref, kRefEntrySize)) break;
            std::uint32_t refId = 0;
            std::uint32_t dataField = 0;
            U16(fork, ref, refId);
            U24(fork, ref + 5, dataField);
            if (static_cast<std::int16_t>(static_cast<std::uint16_t>(refId)) != id) continue;
            const std::uint64_t data = std::uint64_t{dataOffset} + dataField;
            std::uint32_t size = 0;
            if (!U32(fork, data, size) || !Fits(fork, data + 4, size)) return {};
            return std::string(fork.substr(static_cast<std::size_t>(data + 4), size));
        }
        // Types are unique in a sound map; a damaged one may repeat a type,
        // so the search goes on with the next entry.
    }
    return {};
}

void ResourceFork::Close() {
    bytes_.clear();
    bytes_.shrink_to_fit();
}

std::optional<AppleDouble> AppleDouble::Parse(std::string_view bytes) {
    std::uint32_t magic = 0;
    std::uint32_t entryCount = 0;
    if (!U32(bytes, 0, magic) || magic != kAppleDoubleMagic) return std::nullopt;
    if (!U16(bytes, kAppleDoubleHeaderSize - 2, entryCount)) return std::nullopt;

    AppleDouble result;
    bool haveFork = false;
    bool haveInfo = false;
    for (std::uint32_t i = 0; i < entryCount; ++i) {
        const std::uint64_t entry = kAppleDoubleHeaderSize + std::uint64_t{i} * kAppleDoubleEntrySize;
        if (!Fits(bytes, entry, kAppleDoubleEntrySize)) break;
        std::uint32_t id = 0;
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        U32(bytes, entry, id);
        U32(bytes, entry + 4, offset);
        U32(bytes, entry + 8, length);
        // An entry that claims bytes the file does not hold is damaged and
        // counts as absent.
        if (!Fits(bytes, offset, length)) continue;
        const auto content = bytes.substr(offset, length);
        if (id == kEntryResourceFork && !haveFork) {
            result.resourceFork.assign(content);
            haveFork = true;
        } else if (id == kEntryFinderInfo && !haveInfo) {
            result.finderInfo.assign(content);
            haveInfo = true;
        }
    }
    return result;
}

std::string AppleDouble::TypeCode() const {
    if (finderInfo.size() < 4) return {};
    const std::string code = finderInfo.substr(0, 4);
    if (code == std::string(4, '\0')) return {};
    return code;
}

bool AppleDouble::IsAlias() const {
    std::uint32_t flags = 0;
    if (!U16(finderInfo, 8, flags)) return false;
    return (flags & 0x8000U) != 0;
}

}  // namespace velmora::metadata
