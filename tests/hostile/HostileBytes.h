// Byte builders for hostile and damaged pictures: TIFF blocks with every
// offset and count under the test's control, and the containers the reader
// finds them in (JPEG, Photoshop document, EPS, resource fork, AppleDouble).
// Also the record expectations.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ScratchFolder.h"
#include "metadata/ExifReader.h"
#include "metadata/MetadataRecord.h"

namespace velmora::hostile {

// ---------------------------------------------------------------------------
// Files

using Scratch = velmora::testing::ScratchFolder;

inline std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// ---------------------------------------------------------------------------
// Integers

inline void Put16(std::string& out, std::uint32_t v, bool little) {
    const char lo = static_cast<char>(v & 0xFF), hi = static_cast<char>((v >> 8) & 0xFF);
    out += little ? std::string{lo, hi} : std::string{hi, lo};
}
inline void Put32(std::string& out, std::uint32_t v, bool little) {
    for (int i = 0; i < 4; ++i) {
        const int shift = little ? 8 * i : 8 * (3 - i);
        out += static_cast<char>((v >> shift) & 0xFF);
    }
}
inline std::string Be16(std::uint32_t v) {
    std::string s;
    Put16(s, v, false);
    return s;
}
inline std::string Be32(std::uint32_t v) {
    std::string s;
    Put32(s, v, false);
    return s;
}
inline std::string Le32(std::uint32_t v) {
    std::string s;
    Put32(s, v, true);
    return s;
}

// ---------------------------------------------------------------------------
// TIFF blocks

enum : std::uint16_t { kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kUndefined = 7, kSRational = 10 };

// One directory entry as the file holds it; `field` is the 4-byte value
// field as a number in the block's byte order (an offset, or a LONG).
struct Entry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::uint32_t field;
    bool fieldIsShort = false;  // a SHORT value: the first two bytes of the field
};

inline Entry ShortEntry(std::uint16_t tag, std::uint16_t value) { return {tag, kShort, 1, value, true}; }
inline Entry LongEntry(std::uint16_t tag, std::uint32_t value) { return {tag, kLong, 1, value}; }
inline Entry RationalAt(std::uint16_t tag, std::uint32_t offset) { return {tag, kRational, 1, offset}; }
inline Entry TextAt(std::uint16_t tag, std::uint32_t count, std::uint32_t offset) { return {tag, kAscii, count, offset}; }
inline Entry ExifPointer(std::uint32_t offset) { return {34665, kLong, 1, offset}; }

// A TIFF block built piece by piece: the 8-byte header first, then data
// and directories appended where the test wants them. Offsets count from
// the block's first byte, as in the file.
class TiffBlock {
public:
    explicit TiffBlock(bool little) : little_(little) {
        bytes_ = little ? "II" : "MM";
        Put16(bytes_, 42, little);
        Put32(bytes_, 8, little);
    }

    bool Little() const { return little_; }
    std::uint32_t Size() const { return static_cast<std::uint32_t>(bytes_.size()); }
    const std::string& Bytes() const { return bytes_; }

    void SetIfd0(std::uint32_t offset) {
        std::string field;
        Put32(field, offset, little_);
        bytes_.replace(4, 4, field);
    }

    std::uint32_t Data(std::string_view data) {
        const std::uint32_t at = Size();
        bytes_ += data;
        if (bytes_.size() % 2 != 0) bytes_ += '\0';
        return at;
    }
    std::uint32_t Text(std::string_view text) { return Data(std::string(text) + '\0'); }
    // Bytes appended as they are, without a pad byte.
    std::uint32_t Raw(std::string_view data) {
        const std::uint32_t at = Size();
        bytes_ += data;
        return at;
    }
    std::uint32_t Rational(std::int32_t numerator, std::int32_t denominator) {
        std::string data;
        Put32(data, static_cast<std::uint32_t>(numerator), little_);
        Put32(data, static_cast<std::uint32_t>(denominator), little_);
        return Data(data);
    }

    // A directory with a count of its own choosing (default: the entries'
    // number) and a next-directory offset of 0.
    std::uint32_t Directory(const std::vector<Entry>& entries, std::int64_t count = -1, bool nextOffset = true) {
        const std::uint32_t at = Size();
        Put16(bytes_, count < 0 ? static_cast<std::uint32_t>(entries.size()) : static_cast<std::uint32_t>(count),
              little_);
        for (const Entry& e : entries) {
            Put16(bytes_, e.tag, little_);
            Put16(bytes_, e.type, little_);
            Put32(bytes_, e.count, little_);
            if (e.fieldIsShort) {
                Put16(bytes_, e.field, little_);
                Put16(bytes_, 0, little_);
            } else {
                Put32(bytes_, e.field, little_);
            }
        }
        if (nextOffset) Put32(bytes_, 0, little_);
        return at;
    }

    // Offset that the next Directory() call will have.
    std::uint32_t NextOffset() const { return Size(); }

private:
    bool little_;
    std::string bytes_;
};

// The usual picture: Make, Model, the EXIF pointer; ExposureTime 1/250,
// FNumber 5.6, ISO 200, FocalLength 50.
inline TiffBlock OrdinaryTiff(bool little = true) {
    TiffBlock t(little);
    const auto make = t.Text("Canon");
    const auto model = t.Text("Canon EOS 20D");
    const auto exposure = t.Rational(1, 250);
    const auto fnumber = t.Rational(56, 10);
    const auto focal = t.Rational(50, 1);
    const auto exif = t.Directory({RationalAt(33434, exposure), RationalAt(33437, fnumber), ShortEntry(34855, 200),
                                   RationalAt(37386, focal)});
    t.SetIfd0(t.Directory({TextAt(271, 6, make), TextAt(272, 14, model), ExifPointer(exif)}));
    return t;
}

// ---------------------------------------------------------------------------
// Containers

inline std::string Jpeg(std::string_view tiff) {
    std::string app1 = std::string("Exif\0\0", 6) + std::string(tiff);
    std::string out = "\xFF\xD8\xFF\xE1";
    out += Be16(static_cast<std::uint32_t>(app1.size() + 2));
    out += app1;
    out += "\xFF\xD9";
    return out;
}
inline const std::string kBareJpeg = "\xFF\xD8\xFF\xDB\x00\x04\x00\x00\xFF\xD9";

// One Photoshop image resource; `declaredSize` replaces the data size
// field when given.
inline std::string Resource8bim(std::uint16_t id, std::string_view data, std::int64_t declaredSize = -1,
                                std::string_view name = {}) {
    std::string out = "8BIM" + Be16(id);
    out += static_cast<char>(name.size());
    out += name;
    if ((name.size() + 1) % 2 != 0) out += '\0';
    out += Be32(declaredSize < 0 ? static_cast<std::uint32_t>(data.size()) : static_cast<std::uint32_t>(declaredSize));
    out += data;
    if (data.size() % 2 != 0) out += '\0';
    return out;
}

inline std::string Psd(std::string_view resources, std::uint16_t colourModeLength = 0) {
    std::string out = "8BPS" + Be16(1) + std::string(6, '\0') + Be16(3) + Be32(4) + Be32(4) + Be16(8) + Be16(3);
    out += Be32(colourModeLength);  // bytes 26-29: the colour-mode data length
    out += std::string(colourModeLength, '\0');
    out += Be32(static_cast<std::uint32_t>(resources.size()));
    out += resources;
    out += std::string(8, '\0');
    return out;
}

inline std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// A plain EPS file with a Photoshop block of hexadecimal lines.
inline std::string Eps(std::string_view resources, std::string_view lineEnd = "\n", bool endMarker = true,
                       std::string_view trailer = "showpage\n%%EOF\n") {
    const std::string hex = Hex(resources);
    std::string out = "%!PS-Adobe-3.0 EPSF-3.0" + std::string(lineEnd) + "%%BoundingBox: 0 0 10 10" +
                      std::string(lineEnd) + "%BeginPhotoshop: " + std::to_string(resources.size()) +
                      std::string(lineEnd);
    for (std::size_t i = 0; i < hex.size(); i += 64) out += "% " + hex.substr(i, 64) + std::string(lineEnd);
    if (endMarker) out += "%EndPhotoshop" + std::string(lineEnd);
    out += trailer;
    return out;
}

// A DOS EPS file: the binary header, then the PostScript text at `psOffset`
// (default: right after the header).
inline std::string DosEps(std::string_view postscript, std::int64_t psOffset = -1) {
    std::string out = "\xC5\xD0\xD3\xC6";
    out += Le32(psOffset < 0 ? 30U : static_cast<std::uint32_t>(psOffset));
    out += Le32(static_cast<std::uint32_t>(postscript.size()));
    out += std::string(16, '\0');
    out += "\xFF\xFF";
    out += postscript;
    return out;
}

// A classic resource fork holding one resource of each (type, id, bytes).
struct ForkResource {
    std::string type;
    std::int16_t id;
    std::string data;
};
inline std::string ResourceForkBytes(const std::vector<ForkResource>& resources) {
    std::string data;
    std::string typeList = Be16(static_cast<std::uint32_t>(resources.size() - 1));
    std::string refs;
    const std::uint32_t refBase = 2 + 8 * static_cast<std::uint32_t>(resources.size());
    for (const auto& r : resources) {
        typeList += r.type + Be16(0) + Be16(refBase + static_cast<std::uint32_t>(refs.size()));
        refs += Be16(static_cast<std::uint16_t>(r.id)) + Be16(0xFFFF) + '\0' +
                Be32(static_cast<std::uint32_t>(data.size())).substr(1) + std::string(4, '\0');
        data += Be32(static_cast<std::uint32_t>(r.data.size())) + r.data;
    }
    const std::string map = std::string(24, '\0') + Be16(28) + Be16(static_cast<std::uint32_t>(28 + typeList.size() + refs.size())) +
                            typeList + refs;
    const std::uint32_t dataOffset = 256;
    std::string out = Be32(dataOffset) + Be32(dataOffset + static_cast<std::uint32_t>(data.size())) +
                      Be32(static_cast<std::uint32_t>(data.size())) + Be32(static_cast<std::uint32_t>(map.size()));
    out += std::string(dataOffset - 16, '\0');
    out += data;
    out += map;
    return out;
}

// An AppleDouble companion with the given entries (id, bytes); a declared
// length replaces an entry's length field when it is not -1.
struct DoubleEntry {
    std::uint32_t id;
    std::string bytes;
    std::int64_t declaredLength = -1;
};
inline std::string AppleDoubleBytes(const std::vector<DoubleEntry>& entries) {
    std::string head = Be32(0x00051607) + Be32(0x00020000) + std::string(16, '\0') +
                       Be16(static_cast<std::uint32_t>(entries.size()));
    std::string body;
    const std::uint32_t start = 26 + 12 * static_cast<std::uint32_t>(entries.size());
    for (const auto& e : entries) {
        head += Be32(e.id) + Be32(start + static_cast<std::uint32_t>(body.size())) +
                Be32(e.declaredLength < 0 ? static_cast<std::uint32_t>(e.bytes.size())
                                          : static_cast<std::uint32_t>(e.declaredLength));
        body += e.bytes;
    }
    return head + body;
}

// ---------------------------------------------------------------------------
// Expected records

using metadata::Value;

// The record of a successful read of a picture without any of the tags:
// numbers 0, texts empty (no formatter has words for 0, nor the flash
// formatter for -1).
inline std::vector<std::pair<std::string, Value>> DefaultRecord() {
    return {
        {"Model", std::string()},
        {"Manufacturer", std::string()},
        {"Software", std::string()},
        {"Artist", std::string()},
        {"Copyright", std::string()},
        {"Date Time", std::string()},
        {"Date Time Original", std::string()},
        {"Date Time Digitized", std::string()},
        {"Horizontal Resolution", 0.0},
        {"Vertical Resolution", 0.0},
        {"Resolution Unit", std::string()},
        {"Orientation", std::string()},
        {"Width", 0.0},
        {"Height", 0.0},
        {"Shutter Speed", 0.0},
        {"Aperture", 0.0},
        {"Exposure Program", std::string()},
        {"Metering Mode", std::string()},
        {"Focal Length", 0.0},
        {"Subject Distance", 0.0},
        {"Light Source", std::string()},
        {"Flash", std::string()},
        {"ISO Rating", 0.0},
        {"Brightness", 0.0},
        {"Exposure Bias", 0.0},
        {"Maximum Aperture", 0.0},
        {"Horizontal CCD Resolution", 0.0},
        {"Vertical CCD Resolution", 0.0},
        {"CCD Resolution Unit", std::string()},
        {"Image Sensor Type", std::string()},
        {"Compressed Bits Per Pixel", 0.0},
        {"Color Space", std::string()},
        {"Version", 0.0},
        {"Flash Pix Version", 0.0},
    };
}

struct Expected {
    std::string error;                                     // empty: a successful read
    std::vector<std::pair<std::string, Value>> values;     // overrides of DefaultRecord()
};

inline Expected Success(std::vector<std::pair<std::string, Value>> values = {}) { return {{}, std::move(values)}; }
inline Expected Failure(std::string_view message) { return {std::string(message), {}}; }

inline std::string Describe(const Value& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return "\"" + *s + "\"";
    return metadata::ValueText(v);
}

// Checks a record against what is expected: a failed read holds the
// message and its 34 entries empty; a successful one holds every entry
// with its expected value and no "Error".
inline void ExpectRecord(const metadata::Record& record, const Expected& expected) {
    ASSERT_TRUE(record);
    if (!expected.error.empty()) {
        EXPECT_EQ(record->Text("Error"), expected.error);
        for (std::string_view key : metadata::RecordKeys()) {
            const Value* v = record->Lookup(key);
            ASSERT_NE(v, nullptr) << key;
            EXPECT_EQ(*v, Value(std::string())) << key << " holds " << Describe(*v);
        }
        return;
    }
    EXPECT_FALSE(record->HasKey("Error")) << record->Text("Error");
    auto values = DefaultRecord();
    for (const auto& [key, value] : expected.values) {
        bool found = false;
        for (auto& entry : values) {
            if (entry.first == key) {
                entry.second = value;
                found = true;
            }
        }
        ASSERT_TRUE(found) << "no such key in the record: " << key;
    }
    for (const auto& [key, value] : values) {
        const Value* v = record->Lookup(key);
        ASSERT_NE(v, nullptr) << key;
        EXPECT_EQ(*v, value) << key << ": " << Describe(*v) << " where " << Describe(value) << " is expected";
    }
}

inline double Round3(double v) { return std::round(v * 1000) / 1000; }
inline double Round5(double v) { return std::round(v * 100000) / 100000; }

}  // namespace velmora::hostile
