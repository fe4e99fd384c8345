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
    const std::string tiff = ExifTiff(camera);
    const std::string app1Body = std::string("Exif\0\0", 6) + tiff;
    const std::size_t length = app1Body.size() + 2;
    std::string jpeg("\xFF\xD8\xFF\xE1", 4);
    jpeg.push_back(static_cast<char>((length >> 8) & 0xFF));
    jpeg.push_back(static_cast<char>(length & 0xFF));
    jpeg += app1Body;
    jpeg += std::string("\xFF\xD9", 2);
    return QByteArray::fromStdString(jpeg);
}

// A JPEG with no EXIF block at all.
inline QByteArray PlainJpeg() {
    return QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xFF\xD9", 22);
}

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(bytes) == bytes.size();
}

}  // namespace velmora::uitest
