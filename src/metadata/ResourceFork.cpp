#include "metadata/ResourceFork.h"

#include <algorithm>
#include <utility>

#include "metadata/ByteOrder.h"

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
    out = Load16(bytes.data() + offset, ByteOrder::BigEndian);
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
    out = Load32(bytes.data() + offset, ByteOrder::BigEndian);
    return true;
}

// Layout of the classic resource fork.
constexpr std::uint64_t kForkHeaderSize = 16;    // data offset, map offset, data length, map length
constexpr std::uint64_t kMapTypeListField = 24;  // offset of the type list, from the map's start
constexpr std::uint64_t kTypeEntrySize = 8;      // type, count - 1, reference-list offset
constexpr std::uint64_t kRefEntrySize = 12;      // id, name offset, attributes + data offset, handle
// The farthest a map's offsets and 16-bit counts reach from its start: a
// type list at most 0xFFFF bytes in, a reference list at most 0xFFFF bytes
// behind that, with 65,536 references.
constexpr std::uint64_t kMapReach = 0xFFFF + 0xFFFF + 0x10000 * kRefEntrySize;
// Resource data offsets have 24 bits: a classic fork holds at most 16 MiB,
// and no resource in it is larger.
constexpr std::uint32_t kMaxResourceSize = 1U << 24;

// Layout of an AppleDouble file.
constexpr std::uint32_t kAppleDoubleMagic = 0x00051607;
constexpr std::uint64_t kAppleDoubleHeaderSize = 26;  // magic, version, 16 filler bytes, entry count
constexpr std::uint64_t kAppleDoubleEntrySize = 12;   // id, offset, length
constexpr std::uint32_t kEntryResourceFork = 2;
constexpr std::uint32_t kEntryFinderInfo = 9;
constexpr std::uint64_t kFinderInfoSize = 32;

}  // namespace

MapSearch SearchResourceMap(std::string_view map, std::string_view type, std::int16_t id) {
    MapSearch search;
    if (type.size() != 4) return search;
    std::uint32_t typeList = 0;
    std::uint32_t typeCountField = 0;
    if (!U16(map, kMapTypeListField, typeList) || !U16(map, typeList, typeCountField)) return search;
    // The field holds the count minus one; 0xFFFF means no types at all.
    const std::uint32_t typeCount = (typeCountField + 1) & 0xFFFF;

    for (std::uint32_t t = 0; t < typeCount; ++t) {
        const std::uint64_t entry = typeList + 2 + std::uint64_t{t} * kTypeEntrySize;
        if (!Fits(map, entry, kTypeEntrySize)) return search;
        ++search.entriesExamined;
        if (map.substr(static_cast<std::size_t>(entry), 4) != type) continue;
        std::uint32_t refCountField = 0;
        std::uint32_t refListField = 0;
        U16(map, entry + 4, refCountField);
        U16(map, entry + 6, refListField);
        const std::uint32_t refCount = (refCountField + 1) & 0xFFFF;
        const std::uint64_t refList = std::uint64_t{typeList} + refListField;
        for (std::uint32_t r = 0; r < refCount; ++r) {
            const std::uint64_t ref = refList + std::uint64_t{r} * kRefEntrySize;
            if (!Fits(map, ref, kRefEntrySize)) break;
            ++search.entriesExamined;
            std::uint32_t refId = 0;
            U16(map, ref, refId);
            if (static_cast<std::int16_t>(static_cast<std::uint16_t>(refId)) != id) continue;
            std::uint32_t dataField = 0;
            U24(map, ref + 5, dataField);
            search.dataOffset = dataField;
            return search;
        }
        // The type's entry was found: a later entry of the same type (a
        // damaged map repeating its type list) is not walked again.
        return search;
    }
    return search;
}

ResourceFork::ResourceFork(std::string forkBytes) : length_(static_cast<std::int64_t>(forkBytes.size())) {
    stream_ = BinaryStream::FromBytes(std::move(forkBytes));
}

ResourceFork::ResourceFork(std::shared_ptr<BinaryStream> stream, std::int64_t offset, std::int64_t length)
    : stream_(std::move(stream)), offset_(offset), length_(length) {}

std::string ResourceFork::ReadAt(std::uint64_t at, std::uint64_t n) const {
    const auto length = static_cast<std::uint64_t>(length_);
    if (at >= length) return {};
    stream_->SetPosition(offset_ + static_cast<std::int64_t>(at));
    return stream_->Read(static_cast<std::int64_t>(std::min(n, length - at)));
}

std::string ResourceFork::GetResource(std::string_view type, std::int16_t id) const {
    if (!stream_ || type.size() != 4) return {};
    try {
        const std::string header = ReadAt(0, kForkHeaderSize);
        std::uint32_t dataOffset = 0;
        std::uint32_t mapOffset = 0;
        std::uint32_t mapLength = 0;
        if (header.size() != kForkHeaderSize || !U32(header, 0, dataOffset) || !U32(header, 4, mapOffset) ||
            !U32(header, 12, mapLength)) {
            return {};
        }
        // The map, as long as the header says and its offsets can reach.
        const MapSearch found =
            SearchResourceMap(ReadAt(mapOffset, std::min<std::uint64_t>(mapLength, kMapReach)), type, id);
        if (!found.dataOffset) return {};

        const std::uint64_t data = std::uint64_t{dataOffset} + *found.dataOffset;
        std::uint32_t size = 0;
        if (!U32(ReadAt(data, 4), 0, size) || size > kMaxResourceSize) return {};
        std::string bytes = ReadAt(data + 4, size);
        if (bytes.size() != size) return {};  // runs past the fork's end
        return bytes;
    } catch (const StreamError&) {
        return {};
    }
}

void ResourceFork::Close() { stream_.reset(); }

std::string FinderInfo::TypeCode() const {
    if (bytes.size() < 4) return {};
    const std::string code = bytes.substr(0, 4);
    if (code == std::string(4, '\0')) return {};
    return code;
}

bool FinderInfo::IsAlias() const {
    std::uint32_t flags = 0;
    if (!U16(bytes, 8, flags)) return false;
    return (flags & 0x8000U) != 0;
}

std::optional<AppleDouble> AppleDouble::Read(std::shared_ptr<BinaryStream> stream) {
    if (!stream) return std::nullopt;
    try {
        const auto length = static_cast<std::uint64_t>(std::max<std::int64_t>(stream->Length(), 0));
        stream->SetPosition(0);
        const std::string header = stream->Read(static_cast<std::int64_t>(kAppleDoubleHeaderSize));
        std::uint32_t magic = 0;
        std::uint32_t entryCount = 0;
        if (!U32(header, 0, magic) || magic != kAppleDoubleMagic) return std::nullopt;
        if (!U16(header, kAppleDoubleHeaderSize - 2, entryCount)) return std::nullopt;

        AppleDouble result;
        bool haveFork = false;
        bool haveInfo = false;
        for (std::uint32_t i = 0; i < entryCount && !(haveFork && haveInfo); ++i) {
            stream->SetPosition(static_cast<std::int64_t>(kAppleDoubleHeaderSize + i * kAppleDoubleEntrySize));
            const std::string entry = stream->Read(static_cast<std::int64_t>(kAppleDoubleEntrySize));
            if (entry.size() != kAppleDoubleEntrySize) break;
            std::uint32_t id = 0;
            std::uint32_t offset = 0;
            std::uint32_t size = 0;
            U32(entry, 0, id);
            U32(entry, 4, offset);
            U32(entry, 8, size);
            if (offset > length || length - offset < size) continue;  // damaged: absent
            if (id == kEntryResourceFork && !haveFork) {
                result.forkOffset_ = offset;
                result.forkLength_ = size;
                haveFork = true;
            } else if (id == kEntryFinderInfo && !haveInfo) {
                // Only the Finder info's own 32 bytes, whatever the entry claims.
                stream->SetPosition(offset);
                result.info_.bytes =
                    stream->Read(static_cast<std::int64_t>(std::min<std::uint64_t>(size, kFinderInfoSize)));
                haveInfo = true;
            }
        }
        result.stream_ = std::move(stream);
        return result;
    } catch (const StreamError&) {
        return std::nullopt;
    }
}

std::optional<AppleDouble> AppleDouble::Read(std::string bytes) {
    return Read(std::shared_ptr<BinaryStream>(BinaryStream::FromBytes(std::move(bytes))));
}

std::optional<ResourceFork> AppleDouble::OpenResourceFork() const {
    if (!HasResourceFork()) return std::nullopt;
    return ResourceFork(stream_, forkOffset_, forkLength_);
}

}  // namespace velmora::metadata
