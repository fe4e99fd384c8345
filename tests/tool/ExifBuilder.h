// Builds small TIFF/EXIF structures and JPEG files around them, in either
// byte order, for tests that need a picture with known values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::testing {

class ExifBuilder {
public:
    explicit ExifBuilder(bool littleEndian) : little_(littleEndian) {}

    // IFD0 entries.
    ExifBuilder& Make(const std::string& text) { return Ascii(ifd0_, 271, text); }
    ExifBuilder& Model(const std::string& text) { return Ascii(ifd0_, 272, text); }
    ExifBuilder& Software(const std::string& text) { return Ascii(ifd0_, 305, text); }
    // EXIF directory entries.
    ExifBuilder& ExposureTime(std::uint32_t num, std::uint32_t den) { return Rational(exif_, 33434, 5, num, den); }
    ExifBuilder& FNumber(std::uint32_t num, std::uint32_t den) { return Rational(exif_, 33437, 5, num, den); }
    ExifBuilder& Iso(std::uint16_t value) { return Short(exif_, 34855, value); }
    ExifBuilder& ExposureBias(std::int32_t num, std::int32_t den) {
        return Rational(exif_, 37380, 10, static_cast<std::uint32_t>(num), static_cast<std::uint32_t>(den));
    }
    ExifBuilder& Flash(std::uint16_t code) { return Short(exif_, 37385, code); }
    // APEX values, signed rationals.
    ExifBuilder& ShutterSpeedValue(std::int32_t num, std::int32_t den) {
        return Rational(exif_, 37377, 10, static_cast<std::uint32_t>(num), static_cast<std::uint32_t>(den));
    }
    ExifBuilder& ApertureValue(std::int32_t num, std::int32_t den) {
        return Rational(exif_, 37378, 10, static_cast<std::uint32_t>(num), static_cast<std::uint32_t>(den));
    }
    ExifBuilder& FocalLength(std::uint32_t num, std::uint32_t den) { return Rational(exif_, 37386, 5, num, den); }
    // Leaves out the pointer to the EXIF directory.
    ExifBuilder& WithoutExifPointer() {
        exifPointer_ = false;
        return *this;
    }

    // The TIFF structure: header, IFD0, EXIF directory, then the values.
    std::string Tiff() const;
    // A JPEG file: SOI, an APP1 "Exif" segment holding Tiff(), EOI.
    std::string Jpeg() const;

private:
    struct Entry {
        std::uint16_t tag;
        std::uint16_t type;
        std::uint32_t count;
        std::string data;  // the value's bytes in the file's byte order
    };

    ExifBuilder& Ascii(std::vector<Entry>& ifd, std::uint16_t tag, const std::string& text);
    ExifBuilder& Short(std::vector<Entry>& ifd, std::uint16_t tag, std::uint16_t value);
    ExifBuilder& Rational(std::vector<Entry>& ifd, std::uint16_t tag, std::uint16_t type, std::uint32_t num,
                          std::uint32_t den);
    std::string U16(std::uint16_t v) const;
    std::string U32(std::uint32_t v) const;

    bool little_;
    bool exifPointer_ = true;
    std::vector<Entry> ifd0_;
    std::vector<Entry> exif_;
};

}  // namespace velmora::testing
