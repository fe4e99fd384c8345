// Fujifilm RAF: "FUJIFILMCCD-RAW " at byte 0, and at bytes 84 and 88 the
// offset and length of the embedded JPEG (big-endian), whose TIFF header is
// searched for as in any JPEG.

#include "metadata/BinaryStream.h"
#include "metadata/containers/ContainerBytes.h"

namespace velmora::metadata::containers {

ContainerExif FujiRafExif(BinaryStream& stream) {
    const std::int64_t length = stream.Length();
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    if (!Be32At(stream, 84, offset) || !Be32At(stream, 88, size)) return NoExif(ContainerKind::FujiRaf);
    if (offset > length || size > length - offset || size == 0) return NoExif(ContainerKind::FujiRaf);
    ContainerExif found{ContainerKind::FujiRaf, Route::JpegSearch, {}, std::nullopt};
    found.block.offset = offset;
    found.block.length = size;
    return found;
}

}  // namespace velmora::metadata::containers
