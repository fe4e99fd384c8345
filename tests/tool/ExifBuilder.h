// Pictures with known camera values for the tool's tests, in either byte
// order: the entries named after their tags, laid out by the test support
// library's TIFF builder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TiffBuilder.h"

namespace velmora::testing {

class ExifBuilder {
public:
    explicit ExifBuilder(bool littleEndian) : tiff_(littleEndian) {}

    // IFD0 entries.
    ExifBuilder& Make(const std::string& text) { return Ifd0(tiff_.Ascii(271, text)); }
    ExifBuilder& Model(const std::string& text) { return Ifd0(tiff_.Ascii(272, text)); }
    ExifBuilder& Software(const std::string& text) { return Ifd0(tiff_.Ascii(305, text)); }

    // EXIF directory entries.
    ExifBuilder& ExposureTime(std::uint32_t num, std::uint32_t den) { return Exif(Rational(33434, num, den)); }
    ExifBuilder& FNumber(std::uint32_t num, std::uint32_t den) { return Exif(Rational(33437, num, den)); }
    ExifBuilder& Iso(std::uint16_t value) { return Exif(tiff_.Short(34855, value)); }
    ExifBuilder& ExposureBias(std::int32_t num, std::int32_t den) { return Exif(tiff_.Rational(37380, num, den)); }
    ExifBuilder& Flash(std::uint16_t code) { return Exif(tiff_.Short(37385, code)); }
    // APEX values, signed rationals.
    ExifBuilder& ShutterSpeedValue(std::int32_t num, std::int32_t den) { return Exif(tiff_.Rational(37377, num, den)); }
    ExifBuilder& ApertureValue(std::int32_t num, std::int32_t den) { return Exif(tiff_.Rational(37378, num, den)); }
    ExifBuilder& FocalLength(std::uint32_t num, std::uint32_t den) { return Exif(Rational(37386, num, den)); }

    // Leaves out the pointer to the EXIF directory.
    ExifBuilder& WithoutExifPointer() {
        tiff_.WithoutExifPointer();
        return *this;
    }

    // The TIFF structure: header, IFD0, EXIF directory (entries in tag
    // order), then the values.
    std::string Tiff() const;
    // A JPEG file holding Tiff() in its APP1 "Exif" segment.
    std::string Jpeg() const;

private:
    ExifBuilder& Ifd0(IfdEntry entry);
    ExifBuilder& Exif(IfdEntry entry);
    IfdEntry Rational(std::uint16_t tag, std::uint32_t num, std::uint32_t den) const;

    TiffBuilder tiff_;
    std::vector<IfdEntry> ifd0_;
    std::vector<IfdEntry> exif_;
};

}  // namespace velmora::testing
