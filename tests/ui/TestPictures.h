// Small pictures for the widget tests, written into a temporary folder: a
// JPEG whose APP1 block holds a little-endian TIFF/EXIF structure with the
// camera values the caption uses, and files without EXIF data.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "PictureBuilders.h"
#include "TiffBuilder.h"

namespace velmora::uitest {

struct Camera {
    std::string make = "Velmora";
    std::string model = "Velmora T1";
    std::uint32_t exposureNum = 1, exposureDen = 250;
    std::uint32_t fNumberNum = 56, fNumberDen = 10;
    std::uint16_t iso = 200;
    std::uint32_t focalNum = 50, focalDen = 1;
};

// The TIFF structure: IFD0 with Make, Model and the EXIF pointer; the EXIF
// directory with exposure time, f-number, ISO and focal length.
inline std::string ExifTiff(const Camera& camera) {
    velmora::testing::TiffBuilder tiff(true);
    const auto rational = [&tiff](std::uint16_t tag, std::uint32_t num, std::uint32_t den) {
        return tiff.Rational(tag, static_cast<std::int32_t>(num), static_cast<std::int32_t>(den));
    };
    tiff.Ifd0(tiff.Ascii(0x010F, camera.make)).Ifd0(tiff.Ascii(0x0110, camera.model));
    tiff.Exif(rational(0x829A, camera.exposureNum, camera.exposureDen))
        .Exif(rational(0x829D, camera.fNumberNum, camera.fNumberDen))
        .Exif(tiff.Short(0x8827, camera.iso))
        .Exif(rational(0x920A, camera.focalNum, camera.focalDen));
    return tiff.Build();
}

inline QByteArray ExifJpeg(const Camera& camera = {}) {
    return QByteArray::fromStdString(velmora::testing::Jpeg(ExifTiff(camera)));
}

// A JPEG with no EXIF block at all.
inline QByteArray PlainJpeg() { return QByteArray::fromStdString(velmora::testing::Jpeg()); }

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(bytes) == bytes.size();
}

}  // namespace velmora::uitest
