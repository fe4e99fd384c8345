// Builds the bytes of small TIFF structures and of the files that carry them
// (JPEG, TIFF, Photoshop document, EPS with a Photoshop block, resource fork
// and AppleDouble companion), so that each test shows its case in its own
// source.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::testing {

// TIFF field types used by the builder.
inline constexpr std::uint16_t kByte = 1;
inline constexpr std::uint16_t kAscii = 2;
inline constexpr std::uint16_t kShort = 3;
inline constexpr std::uint16_t kLong = 4;
inline constexpr std::uint16_t kRational = 5;
inline constexpr std::uint16_t kUndefined = 7;
inline constexpr std::uint16_t kSRational = 10;

inline constexpr std::uint16_t kExifPointer = 34665;

// Appends integers in a chosen byte order.
class ByteWriter {
public:
    explicit ByteWriter(bool little) : little_(little) {}

    ByteWriter& U8(std::uint32_t v) {
        bytes_.push_back(static_cast<char>(static_cast<unsigned char>(v & 0xFF)));
        return *this;
    }
    ByteWriter& U16(std::uint32_t v) {
        if (little_) return U8(v).U8(v >> 8);
        return U8(v >> 8).U8(v);
    }
    ByteWriter& U32(std::uint32_t v) {
        if (little_) return U8(v).U8(v >> 8).U8(v >> 16).U8(v >> 24);
        return U8(v >> 24).U8(v >> 16).U8(v >> 8).U8(v);
    }
    ByteWriter& I32(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }
    ByteWriter& Raw(std::string_view raw) {
        bytes_.append(raw);
        return *this;
    }
    ByteWriter& Fill(std::size_t n, char c = '\0') {
        bytes_.append(n, c);
        return *this;
    }

    std::size_t size() const { return bytes_.size(); }
    std::string& bytes() { return bytes_; }
    std::string Take() { return std::move(bytes_); }

private:
    bool little_;
    std::string bytes_;
};

// One directory entry. Either its payload is laid out by the builder (inline
// when it has 4 bytes or fewer, else in the data area behind the
// directories), or its value field is given as it is (`field`).
struct IfdEntry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::string payload;
    std::optional<std::uint32_t> field;
    bool exifPointer = false;
};

// A TIFF structure: header, IFD0, the EXIF directory, then the data area.
class TiffBuilder {
public:
    explicit TiffBuilder(bool little = true) : little_(little) {}

    bool little() const { return little_; }

    // --- entry makers, encoded in this builder's byte order ---------------
    IfdEntry Ascii(std::uint16_t tag, std::string_view text) const {
        std::string payload(text);
        payload.push_back('\0');
        const auto count = static_cast<std::uint32_t>(payload.size());
        return {tag, kAscii, count, std::move(payload), std::nullopt, false};
    }
    // Bytes stored exactly as given, with the count given.
    IfdEntry Bytes(std::uint16_t tag, std::string bytes, std::uint32_t count, std::uint16_t type = kAscii) const {
        return {tag, type, count, std::move(bytes), std::nullopt, false};
    }
    IfdEntry Short(std::uint16_t tag, std::uint16_t value) const {
        ByteWriter w(little_);
        w.U16(value);
        return {tag, kShort, 1, w.Take(), std::nullopt, false};
    }
    IfdEntry Long(std::uint16_t tag, std::uint32_t value) const {
        ByteWriter w(little_);
        w.U32(value);
        return {tag, kLong, 1, w.Take(), std::nullopt, false};
    }
    IfdEntry Rational(std::uint16_t tag, std::int32_t numerator, std::int32_t denominator) const {
        ByteWriter w(little_);
        w.I32(numerator).I32(denominator);
        return {tag, kSRational, 1, w.Take(), std::nullopt, false};
    }
    IfdEntry Undefined(std::uint16_t tag, std::string_view four) const {
        return {tag, kUndefined, static_cast<std::uint32_t>(four.size()), std::string(four), std::nullopt, false};
    }
    // An entry whose value field holds `field` as it is.
    IfdEntry Field(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t field) const {
        return {tag, type, count, {}, field, false};
    }
    // The EXIF pointer, resolved to the EXIF directory when built.
    static IfdEntry ExifPointer() { return {kExifPointer, kLong, 1, {}, std::nullopt, true}; }

    // --- directories --------------------------------------------------------
    TiffBuilder& Ifd0(IfdEntry entry) {
        ifd0_.push_back(std::move(entry));
        return *this;
    }
    TiffBuilder& Exif(IfdEntry entry) {
        exif_.push_back(std::move(entry));
        return *this;
    }
    // By default IFD0 gets an EXIF pointer at its place in tag order unless
    // the test put one in itself.
    TiffBuilder& WithoutExifPointer() {
        autoPointer_ = false;
        return *this;
    }
    // Bytes placed after the data area (a thumbnail, a maker note...).
    TiffBuilder& Trailer(std::string bytes) {
        trailer_ = std::move(bytes);
        return *this;
    }

    std::vector<IfdEntry> Ifd0Entries() const {
        std::vector<IfdEntry> entries = ifd0_;
        const bool hasPointer = std::any_of(entries.begin(), entries.end(), [](const IfdEntry& e) { return e.exifPointer; });
        if (autoPointer_ && !hasPointer) {
            const auto at = std::find_if(entries.begin(), entries.end(), [](const IfdEntry& e) { return e.tag > kExifPointer; });
            entries.insert(at, ExifPointer());
        }
        return entries;
    }

    // Offsets within the structure (from its first byte).
    std::uint32_t Ifd0Offset() const { return 8; }
    std::uint32_t ExifOffset() const { return Ifd0Offset() + DirectorySize(Ifd0Entries().size()); }
    std::uint32_t DataOffset() const { return ExifOffset() + DirectorySize(exif_.size()); }

    std::string Build() const {
        const std::vector<IfdEntry> ifd0 = Ifd0Entries();
        ByteWriter out(little_);
        out.Raw(little_ ? "II" : "MM").U16(42).U32(Ifd0Offset());

        ByteWriter data(little_);
        const std::uint32_t dataOffset = DataOffset();
        const auto writeDirectory = [&](const std::vector<IfdEntry>& entries) {
            out.U16(static_cast<std::uint32_t>(entries.size()));
            for (const IfdEntry& e : entries) {
                out.U16(e.tag).U16(e.type).U32(e.count);
                if (e.exifPointer) {
                    out.U32(ExifOffset());
                } else if (e.field) {
                    out.U32(*e.field);
                } else if (e.payload.size() <= 4) {
                    out.Raw(e.payload).Fill(4 - e.payload.size());
                } else {
                    out.U32(dataOffset + static_cast<std::uint32_t>(data.size()));
                    data.Raw(e.payload);
                    if (data.size() % 2 == 1) data.Fill(1);
                }
            }
            out.U32(0);  // no next directory
        };
        writeDirectory(ifd0);
        writeDirectory(exif_);
        out.Raw(data.bytes()).Raw(trailer_);
        return out.Take();
    }

    static std::uint32_t DirectorySize(std::size_t entries) {
        return static_cast<std::uint32_t>(2 + 12 * entries + 4);
    }

private:
    bool little_;
    std::vector<IfdEntry> ifd0_;
    std::vector<IfdEntry> exif_;
    bool autoPointer_ = true;
    std::string trailer_;
};

// --- containers ------------------------------------------------------------

// A JPEG file: SOI, a JFIF APP0, the TIFF structure in an APP1 "Exif"
// segment, then `after` (more segments, scan data) and EOI.
inline std::string Jpeg(const std::string& tiff, std::string_view after = {}) {
    ByteWriter w(false);
    w.U8(0xFF).U8(0xD8);
    w.U8(0xFF).U8(0xE0).U16(16).Raw(std::string_view("JFIF\0", 5)).U8(1).U8(1).U8(0).U16(1).U16(1).U8(0).U8(0);
    w.U8(0xFF).U8(0xE1).U16(static_cast<std::uint32_t>(2 + 6 + tiff.size())).Raw(std::string_view("Exif\0\0", 6)).Raw(tiff);
    w.Raw(after);
    w.U8(0xFF).U8(0xD9);
    return w.Take();
}

// One Photoshop image resource record ("8BIM", id, Pascal name padded to an
// even length, size, data padded to an even length).
inline std::string PhotoshopResource(std::uint16_t id, std::string_view name, std::string_view data) {
    ByteWriter w(false);
    w.Raw("8BIM").U16(id).U8(static_cast<std::uint32_t>(name.size())).Raw(name);
    if ((name.size() + 1) % 2 == 1) w.U8(0);
    w.U32(static_cast<std::uint32_t>(data.size())).Raw(data);
    if (data.size() % 2 == 1) w.U8(0);
    return w.Take();
}

// A Photoshop document: the 26-byte header, colour-mode data, the image
// resources, an empty layer section and a little image data.
inline std::string Psd(std::string_view resources, std::string_view colourModeData = {}) {
    ByteWriter w(false);
    w.Raw("8BPS").U16(1).Fill(6).U16(3).U32(2).U32(2).U16(8).U16(3);
    w.U32(static_cast<std::uint32_t>(colourModeData.size())).Raw(colourModeData);
    w.U32(static_cast<std::uint32_t>(resources.size())).Raw(resources);
    w.U32(0);
    w.U16(0).Fill(12, '\x7F');
    return w.Take();
}

inline std::string Hex(std::string_view bytes, bool lower = false) {
    const char* digits = lower ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string hex;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 0x0F]);
    }
    return hex;
}

// PostScript text of an EPS file with a Photoshop block: the resource bytes
// as hex lines of 64 digits, each line "% " + digits, closed by
// "%EndPhotoshop"; lines end with `eol`.
inline std::string EpsText(std::string_view resources, std::string_view eol, bool lower = false) {
    std::string ps;
    const auto line = [&](std::string_view text) {
        ps.append(text);
        ps.append(eol);
    };
    line("%!PS-Adobe-3.0 EPSF-3.0");
    line("%%BoundingBox: 0 0 2 2");
    line("%%Creator: a test");
    line("%%EndComments");
    line("%BeginPhotoshop: " + std::to_string(resources.size()));
    const std::string hex = Hex(resources, lower);
    for (std::size_t i = 0; i < hex.size(); i += 64) line("% " + hex.substr(i, 64));
    line("%EndPhotoshop");
    line("gsave 0 0 moveto 2 2 lineto stroke grestore");
    line("%%EOF");
    return ps;
}

// The DOS EPS header (C5 D0 D3 C6, then the offset and length of the
// PostScript text, least significant byte first) in front of `ps`, with
// `gap` bytes between the header and the text.
inline std::string DosEps(std::string_view ps, std::size_t gap = 0) {
    ByteWriter w(true);
    const auto offset = static_cast<std::uint32_t>(30 + gap);
    w.U8(0xC5).U8(0xD0).U8(0xD3).U8(0xC6).U32(offset).U32(static_cast<std::uint32_t>(ps.size()));
    w.U32(0).U32(0).U32(0).U32(0).U16(0xFFFF);
    w.Fill(gap, 'x');
    w.Raw(ps);
    return w.Take();
}

// A classic resource fork holding one resource of a type and id.
inline std::string ResourceForkWith(std::string_view type, std::uint16_t id, std::string_view data) {
    ByteWriter body(false);
    body.U32(static_cast<std::uint32_t>(data.size())).Raw(data);
    const std::string dataArea = body.Take();

    ByteWriter map(false);
    const std::uint32_t dataOffset = 256;
    const auto mapOffset = static_cast<std::uint32_t>(dataOffset + dataArea.size());
    map.Fill(16).U32(0).U16(0).U16(0);
    map.U16(28);          // type list, from the map's start
    map.U16(28 + 2 + 8 + 12);  // name list
    map.U16(0);           // one type (count - 1)
    map.Raw(type).U16(0).U16(2 + 8);  // one resource, its reference list from the type list's start
    map.U16(id).U16(0xFFFF).U32(0).U32(0);  // id, no name, attributes 0 + data offset 0, handle
    const std::string mapBytes = map.Take();

    ByteWriter fork(false);
    fork.U32(dataOffset).U32(mapOffset).U32(static_cast<std::uint32_t>(dataArea.size())).U32(static_cast<std::uint32_t>(mapBytes.size()));
    fork.Fill(dataOffset - 16);
    fork.Raw(dataArea).Raw(mapBytes);
    return fork.Take();
}

// An AppleDouble companion (the "._NAME" file) with a resource fork (entry
// 2) and, when given, Finder info (entry 9).
inline std::string AppleDoubleWith(std::string_view fork, std::string_view finderInfo = {}) {
    ByteWriter w(false);
    const std::uint32_t entries = finderInfo.empty() ? 1 : 2;
    w.U32(0x00051607).U32(0x00020000).Fill(16).U16(entries);
    std::uint32_t offset = 26 + 12 * entries;
    if (!finderInfo.empty()) {
        w.U32(9).U32(offset).U32(static_cast<std::uint32_t>(finderInfo.size()));
        offset += static_cast<std::uint32_t>(finderInfo.size());
    }
    w.U32(2).U32(offset).U32(static_cast<std::uint32_t>(fork.size()));
    w.Raw(finderInfo).Raw(fork);
    return w.Take();
}

// 32 bytes of Finder info with a type code, a creator and Finder flags.
inline std::string FinderInfo(std::string_view type, std::uint16_t flags = 0) {
    ByteWriter w(false);
    w.Raw(type).Raw("8BIM").U16(flags).Fill(22);
    return w.Take();
}

}  // namespace velmora::testing
