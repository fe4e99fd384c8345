/*
 * Finds the TIFF block inside container files and walks size-prefixed boxes, checking sizes read
 * from the file against the caller's bounds before moving on by them. A result names a range of
 * the stream, except for an item passed as a string, whose block travels with the result as bytes.
 */
#include "metadata/containers/ContainerBytes.h"

#include <utility>

#include "metadata/BinaryStream.h"

namespace velmora::metadata::containers {

std::uint64_t WalkSteps() { return walkSteps; }

bool IsTiffHeader(std::string_view bytes) {
    // The explicit length 4 keeps the NUL bytes of the literals in the views.
    return bytes.size() >= 4 && (bytes.substr(0, 4) == std::string_view("II\x2A\x00", 4) ||
                                 bytes.substr(0, 4) == std::string_view("MM\x00\x2A", 4));
}

ContainerExif TiffAt(ContainerKind kind, std::int64_t offset, std::int64_t length) {
    ContainerExif found{kind, Route::Tiff, {}, std::nullopt};
    found.block.offset = offset;
    found.block.length = length;
    return found;
}

bool Be32At(BinaryStream& stream, std::int64_t offset, std::uint32_t& value) {
    const std::string_view bytes = BytesAt(stream, offset, 4);
    if (bytes.empty()) return false;
    value = Be32(bytes);
    return true;
}

ContainerExif TiffBehindSkipCount(ContainerKind kind, BinaryStream& stream, std::int64_t offset, std::int64_t length) {
    std::uint32_t skip = 0;
    // The header's first 4 bytes must lie in the item, after the count.
    if (length < 8 || !Be32At(stream, offset, skip)) return NoExif(kind);
    // The 8 covers the count and the header's first 4 bytes. With offset 100, length 50 and skip
    // 6, the TIFF starts at 110 and 40 bytes remain.
    if (skip > static_cast<std::uint64_t>(length - 8)) return NoExif(kind);
    const std::int64_t tiff = offset + 4 + static_cast<std::int64_t>(skip);
    if (!IsTiffHeader(BytesAt(stream, tiff, 4))) return NoExif(kind);
    return TiffAt(kind, tiff, offset + length - tiff);
}

ContainerExif TiffBehindSkipCount(ContainerKind kind, std::string item) {
    const auto held = BinaryStream::FromBytes(std::move(item));
    ContainerExif found = TiffBehindSkipCount(kind, *held, 0, held->Length());
    if (found.route != Route::Tiff) return found;
    // The in-memory stream ends with this call, so the block is copied out while its offset still
    // counts from the item's start.
    held->SetPosition(found.block.offset);
    found.block.bytes = held->Read(found.block.length);
    found.block.offset = 0;
    found.block.held = true;
    return found;
}

ContainerExif ExifChunkBlock(ContainerKind kind, BinaryStream& stream, std::int64_t offset, std::int64_t length) {
    // Some writers leave the 6 bytes that open a JPEG's EXIF segment.
    constexpr std::string_view prefix{"Exif\0\0", 6};
    if (length >= 6 && BytesAt(stream, offset, 6) == prefix) return TiffAt(kind, offset + 6, length - 6);
    return TiffAt(kind, offset, length);
}

bool ReadBox(BinaryStream& stream, std::int64_t at, std::int64_t limit, Box& box) {
    if (at < 0 || at > limit || limit - at < 8) return false;
    const std::string_view header = BytesAt(stream, at, 8);
    if (header.empty()) return false;
    std::uint64_t size = Be32(header);
    const std::uint32_t type = Be32(header, 4);
    std::int64_t headerSize = 8;
    // Size 1 puts the real size in the 8 bytes after the type; size 0 runs the box to the limit,
    // so at 40 with limit 100 it is 60.
    if (size == 1) {
        if (limit - at < 16) return false;
        const std::string_view large = BytesAt(stream, at + 8, 8);
        if (large.empty()) return false;
        size = std::uint64_t{Be32(large)} << 32 | Be32(large, 4);
        headerSize = 16;
    } else if (size == 0) {
        size = static_cast<std::uint64_t>(limit - at);
    }
    // Compared unsigned, so a 64-bit size beyond the signed range fails here instead of turning
    // negative in the cast below.
    if (size < static_cast<std::uint64_t>(headerSize) || size > static_cast<std::uint64_t>(limit - at)) return false;
    box = Box{type, at, at + headerSize, at + static_cast<std::int64_t>(size)};
    return true;
}

bool FindBox(BinaryStream& stream, std::int64_t from, std::int64_t limit, std::uint32_t type, Box& found) {
    std::int64_t at = from;
    // The budget bounds the work on a long run of tiny boxes; running out counts as not found.
    for (int examined = 0; examined < kBoxBudget && at < limit; ++examined) {
        Box box;
        if (!ReadBox(stream, at, limit, box)) return false;
        if (box.type == type) {
            found = box;
            return true;
        }
        at = box.end;  // every box is at least its 8-byte header long
    }
    return false;
}

}  // namespace velmora::metadata::containers
