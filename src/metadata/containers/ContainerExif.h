// Where the TIFF structure lies in the containers of today's cameras and
// phones: HEIF/HEIC/AVIF and Canon CR3 (ISO base media boxes), JPEG XL
// boxes, PNG chunks, WebP RIFF chunks, the Fujifilm RAF header, and the
// TIFF headers of Olympus/OM System ORF and Panasonic RW2 files with their
// own magic.
//
// Each walker reads only the headers it needs from the stream and checks
// every size against what encloses it before using it; none reads or
// allocates beyond the stream's data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velmora::metadata {

class BinaryStream;

namespace containers {

enum class ContainerKind : std::uint8_t {
    None,  // no container signature this reader knows
    Heif,  // HEIF, HEIC, AVIF
    CanonCr3,
    JpegXl,
    Png,
    WebP,
    FujiRaf,
    RawTiff,  // ORF (IIRO, MMOR, IIRS) and RW2 (IIU\0): a TIFF from byte 0
};

// Bytes of a container: a range of the stream's data, or bytes held in
// memory when the container keeps them in pieces (extents of a HEIF item)
// or compressed (a JPEG XL brob box).
struct Block {
    std::int64_t offset = 0;  // in the stream (not held)
    std::int64_t length = 0;
    std::string bytes;  // the block itself (held)
    bool held = false;
};

enum class Route : std::uint8_t {
    NoExif,      // a container without an EXIF block, or a damaged one
    Tiff,        // `block` begins with the TIFF header
    JpegSearch,  // `block` is an embedded JPEG: its TIFF header is searched for
    CanonPair,   // `block` is CMT2, whose first directory is the EXIF
                 // directory; `canonIfd0` is CMT1, whose first directory is IFD0
};

struct ContainerExif {
    ContainerKind kind = ContainerKind::None;
    Route route = Route::NoExif;
    Block block;
    std::optional<Block> canonIfd0;
};

// Looks at the stream's first bytes and, when they are a container's
// signature, walks the container to its EXIF block. The stream's position
// and byte order are left as they fall.
ContainerExif FindContainerExif(BinaryStream& stream);

// The steps that the container walkers have taken on this thread so far:
// each read they ask of a stream, each field of no bytes that they read,
// and each item and extent of a HEIF iloc box that they look at, is one. A
// walk takes at most a few steps per byte of the file it walks, whatever
// its sizes and counts claim.
std::uint64_t WalkSteps();

// Whether JPEG XL's Brotli-compressed boxes (brob) are read: false in a
// build without libbrotli, where such a box counts as no EXIF block.
bool ReadsCompressedBoxes();

}  // namespace containers
}  // namespace velmora::metadata
