// WebP: "RIFF", the RIFF size, "WEBP", then chunks padded to an even size;
// the chunk EXIF holds the TIFF block. The RIFF size bounds the walk.

#include <algorithm>

#include "metadata/BinaryStream.h"
#include "metadata/containers/ContainerBytes.h"

namespace velmora::metadata::containers {

ContainerExif WebPExif(BinaryStream& stream) {
    const std::int64_t length = stream.Length();
    const std::string_view riff = BytesAt(stream, 4, 4);
    if (riff.empty()) return NoExif(ContainerKind::WebP);
    // The RIFF size counts the bytes after itself; the file may be shorter.
    const std::int64_t end = std::min<std::int64_t>(length, 8 + static_cast<std::int64_t>(Le32(riff)));
    std::int64_t at = 12;
    // Every chunk takes at least its 8-byte header.
    while (at <= end && end - at >= 8) {
        const std::string_view header = BytesAt(stream, at, 8);
        if (header.empty()) break;
        const std::uint32_t type = Be32(header);
        const std::uint32_t size = Le32(header, 4);
        if (static_cast<std::int64_t>(size) > end - at - 8) break;
        if (type == FourCC("EXIF")) return ExifChunkBlock(ContainerKind::WebP, stream, at + 8, size);
        at += 8 + static_cast<std::int64_t>(size) + (size % 2);
    }
    return NoExif(ContainerKind::WebP);
}

}  // namespace velmora::metadata::containers
