/*
 * Gathers entries in two lists in the order of the calls and lays them out when Tiff is called,
 * while Jpeg wraps that result.
 */
#include "ExifBuilder.h"

#include <algorithm>

#include "PictureBuilders.h"

namespace velmora::testing {

ExifBuilder& ExifBuilder::Ifd0(IfdEntry entry) {
    ifd0_.push_back(std::move(entry));
    return *this;
}

ExifBuilder& ExifBuilder::Exif(IfdEntry entry) {
    exif_.push_back(std::move(entry));
    return *this;
}

IfdEntry ExifBuilder::Rational(std::uint16_t tag, std::uint32_t num, std::uint32_t den) const {
    // An unsigned number and its signed cast have the same four bytes, so the signed encoder
    // serves and the type alone is changed.
    IfdEntry entry = tiff_.Rational(tag, static_cast<std::int32_t>(num), static_cast<std::int32_t>(den));
    entry.type = kRational;
    return entry;
}

std::string ExifBuilder::Tiff() const {
    // Filling a copy leaves tiff_ without entries, so a second call gives the same bytes.
    TiffBuilder tiff = tiff_;
    const auto byTag = [](const IfdEntry& a, const IfdEntry& b) { return a.tag < b.tag; };
    std::vector<IfdEntry> ifd0 = ifd0_;
    std::vector<IfdEntry> exif = exif_;
    std::stable_sort(ifd0.begin(), ifd0.end(), byTag);
    std::stable_sort(exif.begin(), exif.end(), byTag);
    for (IfdEntry& e : ifd0) tiff.Ifd0(std::move(e));
    for (IfdEntry& e : exif) tiff.Exif(std::move(e));
    return tiff.Build();
}

std::string ExifBuilder::Jpeg() const { return velmora::testing::Jpeg(Tiff()); }

}  // namespace velmora::testing
