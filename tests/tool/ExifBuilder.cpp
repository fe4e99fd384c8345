#include "ExifBuilder.h"

#include <algorithm>

namespace velmora::testing {

std::string ExifBuilder::U16(std::uint16_t v) const {
    const char lo = static_cast<char>(v & 0xFF);
    const char hi = static_cast<char>(v >> 8);
    return little_ ? std::string{lo, hi} : std::string{hi, lo};
}

std::string ExifBuilder::U32(std::uint32_t v) const {
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (little_ ? 8 * i : 24 - 8 * i)) & 0xFF));
    return out;
}

ExifBuilder& ExifBuilder::Ascii(std::vector<Entry>& ifd, std::uint16_t tag, const std::string& text) {
    std::string data = text;
    data.push_back('\0');
    ifd.push_back(Entry{tag, 2, static_cast<std::uint32_t>(data.size()), data});
    return *this;
}

ExifBuilder& ExifBuilder::Short(std::vector<Entry>& ifd, std::uint16_t tag, std::uint16_t value) {
    ifd.push_back(Entry{tag, 3, 1, U16(value)});
    return *this;
}

ExifBuilder& ExifBuilder::Rational(std::vector<Entry>& ifd, std::uint16_t tag, std::uint16_t type,
                                   std::uint32_t num, std::uint32_t den) {
    ifd.push_back(Entry{tag, type, 1, U32(num) + U32(den)});
    return *this;
}

std::string ExifBuilder::Tiff() const {
    std::vector<Entry> ifd0 = ifd0_;
    std::vector<Entry> exif = exif_;
    constexpr std::uint16_t kExifPointer = 34665;
    if (exifPointer_) ifd0.push_back(Entry{kExifPointer, 4, 1, std::string(4, '\0')});
    auto byTag = [](const Entry& a, const Entry& b) { return a.tag < b.tag; };
    std::sort(ifd0.begin(), ifd0.end(), byTag);
    std::sort(exif.begin(), exif.end(), byTag);

    const auto ifdSize = [](const std::vector<Entry>& ifd) {
        return static_cast<std::uint32_t>(2 + 12 * ifd.size() + 4);
    };
    const std::uint32_t ifd0Offset = 8;
    const std::uint32_t exifOffset = ifd0Offset + ifdSize(ifd0);
    const std::uint32_t dataOffset = exifOffset + ifdSize(exif);
    std::string data;

    auto writeIfd = [&](const std::vector<Entry>& ifd) {
        std::string out = U16(static_cast<std::uint16_t>(ifd.size()));
        for (const Entry& e : ifd) {
            out += U16(e.tag) + U16(e.type) + U32(e.count);
            if (e.tag == kExifPointer) {
                out += U32(exifOffset);
            } else if (e.data.size() <= 4) {
                out += e.data + std::string(4 - e.data.size(), '\0');
            } else {
                out += U32(dataOffset + static_cast<std::uint32_t>(data.size()));
                data += e.data;
                if (data.size() % 2 != 0) data.push_back('\0');
            }
        }
        out += U32(0);  // no next directory
        return out;
    };

    std::string tiff = little_ ? std::string("II") : std::string("MM");
    tiff += U16(42) + U32(ifd0Offset);
    tiff += writeIfd(ifd0);
    tiff += writeIfd(exif);
    tiff += data;
    return tiff;
}

std::string ExifBuilder::Jpeg() const {
    const std::string payload = std::string("Exif\0\0", 6) + Tiff();
    const auto length = static_cast<std::uint16_t>(payload.size() + 2);
    std::string jpeg = "\xFF\xD8\xFF\xE1";
    jpeg.push_back(static_cast<char>(length >> 8));
    jpeg.push_back(static_cast<char>(length & 0xFF));
    jpeg += payload;
    jpeg += "\xFF\xD9";
    return jpeg;
}

}  // namespace velmora::testing
