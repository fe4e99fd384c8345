// Builds the bytes of TIFF structures: TiffBuilder lays out an ordinary one
// (IFD0, the EXIF directory, their values behind them); TiffBlock, on which
// it is built, writes the header and then each piece where the test puts
// it, with every offset and count under the test's control, for damaged
// structures.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Bytes.h"

namespace velmora::testing {

// TIFF field types.
inline constexpr std::uint16_t kByte = 1;
inline constexpr std::uint16_t kAscii = 2;
inline constexpr std::uint16_t kShort = 3;
inline constexpr std::uint16_t kLong = 4;
inline constexpr std::uint16_t kRational = 5;
inline constexpr std::uint16_t kUndefined = 7;
inline constexpr std::uint16_t kSRational = 10;

inline constexpr std::uint16_t kExifPointer = 34665;

// One directory entry. Its value field holds either `field` as it is (an
// offset, or a LONG) or the payload: in the field itself when it has 4
// bytes or fewer, else in the data area, where TiffBuilder puts it.
struct IfdEntry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::string payload;
    std::optional<std::uint32_t> field;
    bool exifPointer = false;  // TiffBuilder: resolved to its EXIF directory
};

// Makes entries, their values encoded in one byte order.
class TiffEntries {
public:
    explicit TiffEntries(bool little) : little_(little) {}

    bool little() const { return little_; }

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
        return {tag, kShort, 1, ByteWriter(little_).U16(value).Take(), std::nullopt, false};
    }
    IfdEntry Long(std::uint16_t tag, std::uint32_t value) const {
        return {tag, kLong, 1, ByteWriter(little_).U32(value).Take(), std::nullopt, false};
    }
    IfdEntry Rational(std::uint16_t tag, std::int32_t numerator, std::int32_t denominator) const {
        return {tag, kSRational, 1, ByteWriter(little_).I32(numerator).I32(denominator).Take(), std::nullopt, false};
    }
    IfdEntry Undefined(std::uint16_t tag, std::string_view four) const {
        return {tag, kUndefined, static_cast<std::uint32_t>(four.size()), std::string(four), std::nullopt, false};
    }

    // An entry whose value field holds `field` as it is.
    static IfdEntry Field(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t field) {
        return {tag, type, count, {}, field, false};
    }
    static IfdEntry RationalAt(std::uint16_t tag, std::uint32_t offset) { return Field(tag, kRational, 1, offset); }
    static IfdEntry TextAt(std::uint16_t tag, std::uint32_t count, std::uint32_t offset) {
        return Field(tag, kAscii, count, offset);
    }
    static IfdEntry ExifPointerAt(std::uint32_t offset) { return Field(kExifPointer, kLong, 1, offset); }

private:
    bool little_;
};

// A TIFF block written piece by piece: the 8-byte header (IFD0 at 8 until
// SetIfd0), then data and directories appended where the test wants them.
// Offsets count from the block's first byte, as in the file.
class TiffBlock : public TiffEntries {
public:
    explicit TiffBlock(bool little) : TiffEntries(little), bytes_(little) {
        bytes_.Raw(little ? "II" : "MM").U16(42).U32(8);
    }

    std::uint32_t Size() const { return static_cast<std::uint32_t>(bytes_.size()); }
    // The block as written so far.
    std::string Build() const { return bytes_.bytes(); }

    void SetIfd0(std::uint32_t offset) {
        std::string bytes = bytes_.Take();
        bytes.replace(4, 4, ByteWriter(little()).U32(offset).Take());
        bytes_.Raw(bytes);
    }

    // Bytes padded to an even length; their offset.
    std::uint32_t Data(std::string_view data) {
        const std::uint32_t at = Raw(data);
        if (bytes_.size() % 2 != 0) bytes_.Fill(1);
        return at;
    }
    std::uint32_t Text(std::string_view text) { return Data(std::string(text) + '\0'); }
    std::uint32_t RationalValue(std::int32_t numerator, std::int32_t denominator) {
        return Data(ByteWriter(little()).I32(numerator).I32(denominator).Take());
    }
    // Bytes appended as they are, without a pad byte.
    std::uint32_t Raw(std::string_view data) {
        const std::uint32_t at = Size();
        bytes_.Raw(data);
        return at;
    }

    // A directory whose count is the entries' number unless given, and
    // which ends with a next-directory offset of 0 unless told not to.
    // Each entry holds its value in its field: `field`, or a payload of 4
    // bytes or fewer.
    std::uint32_t Directory(const std::vector<IfdEntry>& entries,
                            std::optional<std::uint32_t> count = std::nullopt,
                            bool nextOffset = true) {
        const std::uint32_t at = Size();
        bytes_.U16(count.value_or(static_cast<std::uint32_t>(entries.size())));
        for (const IfdEntry& e : entries) {
            bytes_.U16(e.tag).U16(e.type).U32(e.count);
            if (e.field) {
                bytes_.U32(*e.field);
            } else if (e.payload.size() <= 4 && !e.exifPointer) {
                bytes_.Raw(e.payload).Fill(4 - e.payload.size());
            } else {
                ADD_FAILURE() << "entry " << e.tag << " has no value field of its own";
                bytes_.U32(0);
            }
        }
        if (nextOffset) bytes_.U32(0);
        return at;
    }

    // Offset that the next piece will have.
    std::uint32_t NextOffset() const { return Size(); }

private:
    ByteWriter bytes_;
};

// An ordinary TIFF structure: header, IFD0, the EXIF directory, then the
// data area with the payloads of more than 4 bytes, then a trailer.
class TiffBuilder : public TiffEntries {
public:
    explicit TiffBuilder(bool little = true) : TiffEntries(little) {}

    // The EXIF pointer, resolved to the EXIF directory when built.
    static IfdEntry ExifPointer() { return {kExifPointer, kLong, 1, {}, std::nullopt, true}; }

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
        const bool hasPointer =
            std::any_of(entries.begin(), entries.end(), [](const IfdEntry& e) { return e.exifPointer; });
        if (autoPointer_ && !hasPointer) {
            const auto at =
                std::find_if(entries.begin(), entries.end(), [](const IfdEntry& e) { return e.tag > kExifPointer; });
            entries.insert(at, ExifPointer());
        }
        return entries;
    }

    // Offsets within the structure (from its first byte).
    std::uint32_t Ifd0Offset() const { return 8; }
    std::uint32_t ExifOffset() const { return Ifd0Offset() + DirectorySize(Ifd0Entries().size()); }
    std::uint32_t DataOffset() const { return ExifOffset() + DirectorySize(exif_.size()); }

    std::string Build() const {
        std::string data;
        const auto place = [&](std::vector<IfdEntry> entries) {
            for (IfdEntry& e : entries) {
                if (e.exifPointer) {
                    e.field = ExifOffset();
                    e.exifPointer = false;
                } else if (!e.field && e.payload.size() > 4) {
                    e.field = DataOffset() + static_cast<std::uint32_t>(data.size());
                    data += e.payload;
                    if (data.size() % 2 == 1) data += '\0';
                }
            }
            return entries;
        };
        TiffBlock block(little());
        block.Directory(place(Ifd0Entries()));
        block.Directory(place(exif_));
        block.Raw(data);
        block.Raw(trailer_);
        return block.Build();
    }

    static std::uint32_t DirectorySize(std::size_t entries) { return static_cast<std::uint32_t>(2 + 12 * entries + 4); }

private:
    std::vector<IfdEntry> ifd0_;
    std::vector<IfdEntry> exif_;
    bool autoPointer_ = true;
    std::string trailer_;
};

}  // namespace velmora::testing
