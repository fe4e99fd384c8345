// PNG: the chunk eXIf, met anywhere before IEND, holds the TIFF block.
// Text chunks that carry EXIF data in hexadecimal are not read.

#include "metadata/BinaryStream.h"
#include "metadata/containers/ContainerBytes.h"

namespace velmora::metadata::containers {

namespace {

constexpr std::int64_t kSignatureSize = 8;
constexpr std::uint32_t kLargestChunk = 0x7FFFFFFF;  // PNG's own limit

}  // namespace

ContainerExif PngExif(BinaryStream& stream) {
    const std::int64_t length = stream.Length();
    std::int64_t at = kSignatureSize;
    // Every chunk takes at least 12 bytes (length, type, CRC), so the walk
    // ends at the end of the file.
    while (at <= length && length - at >= 12) {
        const std::string_view header = BytesAt(stream, at, 8);
        if (header.empty()) break;
        const std::uint32_t size = Be32(header);
        const std::uint32_t type = Be32(header, 4);
        if (size > kLargestChunk || static_cast<std::int64_t>(size) > length - at - 12) break;
        if (type == FourCC("eXIf")) return ExifChunkBlock(ContainerKind::Png, stream, at + 8, size);
        if (type == FourCC("IEND")) break;
        at += 12 + static_cast<std::int64_t>(size);
    }
    return NoExif(ContainerKind::Png);
}

}  // namespace velmora::metadata::containers
