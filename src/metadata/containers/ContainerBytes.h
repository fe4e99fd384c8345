// Bounded reads for the container walkers: exact reads at an offset,
// big- and little-endian numbers, ISO base media box headers and a cursor
// that never reads past the end of what encloses it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "metadata/BinaryStream.h"
#include "metadata/ByteOrder.h"
#include "metadata/containers/ContainerExif.h"

namespace velmora::metadata::containers {

// The steps that WalkSteps tells.
inline thread_local std::uint64_t walkSteps = 0;

// Exactly n (> 0) bytes at offset, or an empty view when the stream holds
// fewer there. The view stays valid until the stream's next read. Inline:
// the walks read their fields a few bytes at a time, nearly always from the
// bytes that the stream holds.
inline std::string_view BytesAt(BinaryStream& stream, std::int64_t offset, std::int64_t n) {
    ++walkSteps;
    if (offset < 0 || n <= 0) return {};
    stream.SetPosition(offset);
    const std::string_view bytes = stream.ReadView(n);
    if (static_cast<std::int64_t>(bytes.size()) != n) return {};
    return bytes;
}

// The big-endian number of `size` bytes (0 to 8) at p.
inline std::uint64_t BeNumber(const char* p, std::uint32_t size) {
    switch (size) {
    case 0: return 0;
    case 2: return Load16(p, ByteOrder::BigEndian);
    case 4: return Load32(p, ByteOrder::BigEndian);
    case 8: return std::uint64_t{Load32(p, ByteOrder::BigEndian)} << 32 | Load32(p + 4, ByteOrder::BigEndian);
    default: break;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value = value << 8 | static_cast<unsigned char>(p[i]);
    return value;
}

// The 32-bit number at `at` (the bytes must hold 4 there).
inline std::uint32_t Be32(std::string_view b, std::size_t at = 0) {
    return Load32(b.data() + at, ByteOrder::BigEndian);
}
inline std::uint32_t Le32(std::string_view b, std::size_t at = 0) {
    return Load32(b.data() + at, ByteOrder::LittleEndian);
}

// A four-character code as the big-endian number that files hold.
constexpr std::uint32_t FourCC(const char (&code)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

// Whether a TIFF header ("II" 2A 00 or "MM" 00 2A) begins the bytes.
bool IsTiffHeader(std::string_view bytes);

// A block of the stream's data that begins with a TIFF header, as a route.
ContainerExif TiffAt(ContainerKind kind, std::int64_t offset, std::int64_t length);
// The big-endian 32-bit number at offset; false when the stream holds
// fewer than 4 bytes there.
bool Be32At(BinaryStream& stream, std::int64_t offset, std::uint32_t& value);

// An EXIF item or box, [offset, offset + length) of the stream, begins with
// a 32-bit count of bytes to skip after it to reach the TIFF header (usually
// the 6 bytes "Exif" 00 00); no EXIF block when the header does not begin
// there, within the item.
ContainerExif TiffBehindSkipCount(ContainerKind kind, BinaryStream& stream, std::int64_t offset, std::int64_t length);
// The same for such an item held in memory; the TIFF block found is held.
ContainerExif TiffBehindSkipCount(ContainerKind kind, std::string item);

// A PNG or WebP chunk's data [offset, offset + length) as the TIFF block;
// "Exif" 00 00 at its start is passed over.
ContainerExif ExifChunkBlock(ContainerKind kind, BinaryStream& stream, std::int64_t offset, std::int64_t length);

// A container without an EXIF block.
inline ContainerExif NoExif(ContainerKind kind) { return {kind, Route::NoExif, {}, std::nullopt}; }

// One ISO base media box (also the boxes of JPEG XL).
struct Box {
    std::uint32_t type = 0;
    std::int64_t start = 0;    // its first byte
    std::int64_t payload = 0;  // the first byte after its header
    std::int64_t end = 0;      // one past its last byte
};

// The box at `at`, which must lie whole in [at, limit): a size of 1 takes
// the 64-bit size that follows the type, a size of 0 runs to `limit`.
// false when the header or the size does not fit.
bool ReadBox(BinaryStream& stream, std::int64_t at, std::int64_t limit, Box& box);

// Boxes examined in one level of a walk: real files have a few dozen (a
// few thousand items at most); a file of millions of empty boxes ends here.
inline constexpr int kBoxBudget = 1 << 16;

// The first box of that type among the boxes in [from, limit); false when
// there is none, or when a box that comes before it does not fit.
bool FindBox(BinaryStream& stream, std::int64_t from, std::int64_t limit, std::uint32_t type, Box& found);

// Reads big-endian numbers one after another from [position, end) of the
// stream; once a read does not fit, it and every later read fail.
class Cursor {
public:
    Cursor(BinaryStream& stream, std::int64_t position, std::int64_t end)
        : stream_(stream), position_(position), end_(end) {}

    // A number of 0, 1, 2, 4 or 8 bytes (0 bytes read as 0).
    bool Number(int bytes, std::uint64_t& value) {
        value = 0;
        if (bytes == 0) {
            ++walkSteps;
            return ok_;
        }
        if (bytes != 1 && bytes != 2 && bytes != 4 && bytes != 8) return ok_ = false;  // a field size no file uses
        const std::string_view raw = Bytes(bytes);
        if (raw.empty()) return false;
        value = BeNumber(raw.data(), static_cast<std::uint32_t>(bytes));
        return true;
    }
    // A number of 0, 1, 2 or 4 bytes.
    bool Uint(int bytes, std::uint32_t& value) {
        std::uint64_t wide = 0;
        const bool read = Number(bytes, wide);
        value = static_cast<std::uint32_t>(wide);
        return read;
    }
    bool U8(std::uint32_t& value) { return Uint(1, value); }
    bool U16(std::uint32_t& value) { return Uint(2, value); }
    bool U32(std::uint32_t& value) { return Uint(4, value); }
    bool Skip(std::int64_t n) {
        ++walkSteps;
        if (!ok_) return false;
        if (n < 0 || position_ > end_ || end_ - position_ < n) return ok_ = false;
        position_ += n;
        return true;
    }
    std::int64_t Position() const { return position_; }
    bool Ok() const { return ok_; }

private:
    // The next n (> 0) bytes, valid until the stream's next read; empty
    // when they do not fit.
    std::string_view Bytes(std::int64_t n) {
        if (!ok_ || n <= 0 || position_ > end_ || end_ - position_ < n) {
            ok_ = false;
            return {};
        }
        const std::string_view raw = BytesAt(stream_, position_, n);
        if (raw.empty()) {
            ok_ = false;
            return {};
        }
        position_ += n;
        return raw;
    }

    BinaryStream& stream_;
    std::int64_t position_;
    std::int64_t end_;
    bool ok_ = true;
};

// The walkers, each given a stream whose first bytes carry its signature.
ContainerExif IsoBaseMediaExif(BinaryStream& stream);  // HEIF / AVIF and CR3
ContainerExif JpegXlExif(BinaryStream& stream);
ContainerExif PngExif(BinaryStream& stream);
ContainerExif WebPExif(BinaryStream& stream);
ContainerExif FujiRafExif(BinaryStream& stream);

// Whether the ftyp box at the start of the stream names a brand of HEIF or
// CR3 (the ISO base media files this reader knows).
ContainerKind IsoBaseMediaKind(BinaryStream& stream);

}  // namespace velmora::metadata::containers
