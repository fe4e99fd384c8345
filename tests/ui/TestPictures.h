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

namespace velmora::uitest {

struct Camera {
    std::string make = "Velmora";
    std::string model = "Velmora T1";
    std::uint32_t exposureNum = 1, exposureDen = 250;
    std::uint32_t fNumberNum = 56, fNumberDen = 10;
    std::uint16_t iso = 200;
    std::uint32_t focalNum = 50, focalDen = 1;
};

class TiffWriter {
public:
    void U16(std::uint16_t v) {
        bytes_.push_back(static_cast<char>(v & 0xFF));
        bytes_.push_back(static_cast<char>(v >> 8));
    }
    void U32(std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<char>((v >> shift) & 0xFF));
    }
    void Raw(const std::string& s) { bytes_.append(s); }
    std::size_t Size() const { return bytes_.size(); }
    void PatchU32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// The TIFF structure: IFD0 with Make, Model and the EXIF pointer; the EXIF
// directory with exposure time, f-number, ISO and focal length.
inline std::string ExifTiff(const Camera& camera) {
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count;
        std::string data;  // the value's bytes (placed outside when > 4)
    };
    const auto ascii = [](const std::string& s) { return s + std::string(1, '\0'); };
    const auto rational = [](std::uint32_t n, std::uint32_t d) {
        TiffWriter w;
        w.U32(n);
        w.U32(d);
        return w.Bytes();
    };
    const auto shortValue = [](std::uint16_t v) {
        TiffWriter w;
        w.U16(v);
        w.U16(0);
        return w.Bytes();
    };
    const auto longValue = [](std::uint32_t v) {
        TiffWriter w;
        w.U32(v);
        return w.Bytes();
    };

    TiffWriter tiff;
    tiff.Raw("II");
    tiff.U16(42);
    tiff.U32(8);

    const auto writeIfd = [&tiff](std::vector<Entry> entries) {
        const std::size_t start = tiff.Size();
        const std::size_t dataStart = start + 2 + entries.size() * 12 + 4;
        std::string data;
        tiff.U16(static_cast<std::uint16_t>(entries.size()));
        std::vector<std::size_t> pointerSlots;
        for (const Entry& entry : entries) {
            tiff.U16(entry.tag);
            tiff.U16(entry.type);
            tiff.U32(entry.count);
            if (entry.data.size() <= 4) {
                std::string value = entry.data;
                value.resize(4, '\0');
                tiff.Raw(value);
            } else {
                tiff.U32(static_cast<std::uint32_t>(dataStart + data.size()));
                data += entry.data;
                if (data.size() % 2 != 0) data.push_back('\0');
            }
            pointerSlots.push_back(tiff.Size() - 4);
        }
        tiff.U32(0);
        tiff.Raw(data);
        return pointerSlots;
    };

    const std::vector<std::size_t> slots0 = writeIfd({
        {0x010F, 2, static_cast<std::uint32_t>(camera.make.size() + 1), ascii(camera.make)},
        {0x0110, 2, static_cast<std::uint32_t>(camera.model.size() + 1), ascii(camera.model)},
        {0x8769, 4, 1, longValue(0)},
    });
    const std::size_t exifOffset = tiff.Size();
    tiff.PatchU32(slots0.back(), static_cast<std::uint32_t>(exifOffset));
    writeIfd({
        {0x829A, 5, 1, rational(camera.exposureNum, camera.exposureDen)},
        {0x829D, 5, 1, rational(camera.fNumberNum, camera.fNumberDen)},
        {0x8827, 3, 1, shortValue(camera.iso)},
        {0x920A, 5, 1, rational(camera.focalNum, camera.focalDen)},
    });
    return tiff.Bytes();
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
