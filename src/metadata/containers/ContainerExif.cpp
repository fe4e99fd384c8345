/*
 * Picks the container walker from the stream's first 16 bytes and returns its result. The first
 * signature that matches decides: a walker that finds no EXIF block ends the search, and no later
 * signature is tried.
 */
#include "metadata/containers/ContainerExif.h"

#include "metadata/AsciiText.h"
#include "metadata/BinaryStream.h"
#include "metadata/containers/ContainerBytes.h"

namespace velmora::metadata::containers {

namespace {

// The explicit length matters: built from a plain C string, this view would stop at the leading
// zero byte, be empty and match every file.
constexpr std::string_view kJpegXlSignature{"\x00\x00\x00\x0C\x4A\x58\x4C\x20\x0D\x0A\x87\x0A", 12};
constexpr std::string_view kJpegXlCodestream{"\xFF\x0A", 2};
constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1A\n", 8};
constexpr std::string_view kRafSignature{"FUJIFILMCCD-RAW ", 16};
// TIFF headers with a magic of their own: Olympus / OM System, Panasonic.
constexpr std::string_view kRawMagics[]{{"IIRO", 4}, {"MMOR", 4}, {"IIRS", 4}, {"IIU\0", 4}};

// The first n bytes, fewer when the file is shorter.
std::string_view Head(BinaryStream& stream, std::int64_t n) {
    stream.SetPosition(0);
    return stream.ReadView(n);
}

// The size test comes first, so a file shorter than the signature simply doesn't match.
bool Begins(std::string_view head, std::string_view signature) {
    return head.size() >= signature.size() && EqualsIgnoringAsciiCase(head.substr(0, signature.size()), signature);
}

}  // namespace

ContainerExif FindContainerExif(BinaryStream& stream) {
    // Copied, because a view from the stream lasts only until its next read; 16 bytes cover the
    // longest signature, RAF's.
    const std::string head(Head(stream, 16));
    if (Begins(head, kJpegXlSignature)) return JpegXlExif(stream);
    // A bare JPEG XL codestream carries no EXIF block.
    if (Begins(head, kJpegXlCodestream)) return NoExif(ContainerKind::JpegXl);
    // Bytes 0 to 3 hold the box's size, which varies, so the type is compared at byte 4.
    if (head.size() >= 8 && head.substr(4, 4) == "ftyp") return IsoBaseMediaExif(stream);
    if (Begins(head, kPngSignature)) return PngExif(stream);
    if (Begins(head, "RIFF") && head.size() >= 12 && EqualsIgnoringAsciiCase(head.substr(8, 4), "WEBP")) {
        return WebPExif(stream);
    }
    if (Begins(head, kRafSignature)) return FujiRafExif(stream);
    for (const std::string_view magic : kRawMagics) {
        if (Begins(head, magic)) return TiffAt(ContainerKind::RawTiff, 0, stream.Length());
    }
    return NoExif(ContainerKind::None);
}

}  // namespace velmora::metadata::containers
