/*
 * Works out a four-character type code for a file, looking at its data first and its name second.
 * DetectFileType runs the signature tests on the stream, and only when they find nothing does it
 * turn to the file name's extension and then to the stored type code. The tests share one stream
 * and each read sets its own position, so none relies on where the one before stopped. The first
 * match wins, which makes the order of the tests part of the result.
 */
#include "metadata/FileType.h"

#include <array>
#include <cstdint>

#include "metadata/AsciiText.h"
#include "metadata/BinaryStream.h"
#include "metadata/FileRef.h"

namespace velmora::metadata {

namespace {

// The signed 16-bit value at position 0 in the given byte order, or
// nothing when the stream holds fewer than 2 bytes.
bool ReadShortAtStart(BinaryStream& stream, ByteOrder order, std::int16_t& value) {
    stream.SetPosition(0);
    const std::string_view bytes = stream.ReadView(2);
    if (bytes.size() < 2) return false;
    value = static_cast<std::int16_t>(Load16(bytes.data(), order));
    return true;
}

std::string ReadAt(BinaryStream& stream, std::int64_t position, std::int64_t n) {
    stream.SetPosition(position);
    return stream.Read(n);
}

// "CT" gives "..CT", "LW" gives "LINE", anything else nothing.
std::string MarkAt(BinaryStream& stream, std::int64_t position) {
    const std::string mark = ReadAt(stream, position, 2);
    if (EqualsIgnoringAsciiCase(mark, "CT")) return "..CT";
    if (EqualsIgnoringAsciiCase(mark, "LW")) return "LINE";
    return {};
}

// Signatures spelt as bytes once, not decoded from hexadecimal per read.
constexpr std::string_view kTiffBig{"\x4D\x4D\x00\x2A", 4};
constexpr std::string_view kTiffLittle{"\x49\x49\x2A\x00", 4};
constexpr std::string_view kPng{"\x89PNG", 4};
constexpr std::string_view kDosEps{"\xC5\xD0\xD3\xC6", 4};
constexpr std::string_view kJpeg2000{"\x00\x00\x00\x0C\x6A\x50\x20\x20\x0D\x0A\x87\x0A", 12};
constexpr std::string_view kPict{"\x00\x11\x02\xFF\x0C\x00", 6};

// The signature tests on the file's data; empty when none matches.
std::string SignatureType(BinaryStream& stream) {
    const std::string head4 = ReadAt(stream, 0, 4);
    if (EqualsIgnoringAsciiCase(head4, kTiffBig)) return "TIFF";
    if (EqualsIgnoringAsciiCase(head4, kTiffLittle)) return "TIFF";

    std::int16_t first = 0;
    if (ReadShortAtStart(stream, ByteOrder::BigEndian, first)) {
        // As a signed value, bytes FF D8 read as 0xFFD8, which is 65496 - 65536 = -40.
        if (first == -40) return "JPEG";
        if (first == 474) return "SGI ";
        // 16973 is 0x424D, the letters "BM".
        if (first == 16973) return "BMP ";
    }
    if (EqualsIgnoringAsciiCase(head4, kPng)) return "PNG ";

    // The trailer of a version-2 Targa file; a file shorter than the
    // trailer has none.
    const std::int64_t length = stream.Length();
    // The 16 letters are followed by two more bytes at the end of the file, hence 18; the length
    // test also keeps the position from going negative.
    if (length >= 18 && EqualsIgnoringAsciiCase(ReadAt(stream, length - 18, 16), "TRUEVISION-XFILE")) return "TPIC";

    if (EqualsIgnoringAsciiCase(head4, "8BPS")) return "8BPS";
    const std::string head5 = ReadAt(stream, 0, 5);
    if (EqualsIgnoringAsciiCase(head5, "GIF87") || EqualsIgnoringAsciiCase(head5, "GIF89")) return "GIFf";
    if (EqualsIgnoringAsciiCase(ReadAt(stream, 0, 10), "%!PS-Adobe")) return "EPSF";
    if (EqualsIgnoringAsciiCase(head4, kDosEps)) return "EPSF";
    // A two-byte mark here settles the type before the JPEG 2000 and PICT tests below are reached.
    if (auto mark = MarkAt(stream, 80); !mark.empty()) return mark;
    if (auto mark = MarkAt(stream, 1162); !mark.empty()) return mark;
    if (EqualsIgnoringAsciiCase(ReadAt(stream, 0, 12), kJpeg2000)) return "jp2k";
    if (EqualsIgnoringAsciiCase(ReadAt(stream, 522, 6), kPict)) return "PICT";

    std::int16_t pcx = 0;
    const bool havePcx = ReadShortAtStart(stream, ByteOrder::LittleEndian, pcx);
    // Read low byte first, these are 0x000A, 0x020A, 0x030A and 0x050A: a first byte of 0A, then
    // 0, 2, 3 or 5.
    if (havePcx && (pcx == 10 || pcx == 522 || pcx == 778 || pcx == 1290)) return "PCX ";
    return {};
}

// The name and type-code tests, run once the file's data has been looked at.
std::string NameType(const FileRef& file) {
    const std::string name = file.Name();
    if (name.size() >= 4) {
        const std::string_view ext = std::string_view(name).substr(name.size() - 4);
        if (EqualsIgnoringAsciiCase(ext, ".TGA")) return "TPIC";
        if (EqualsIgnoringAsciiCase(ext, ".MAC")) return "PTNG";
        if (EqualsIgnoringAsciiCase(ext, ".PIX")) return "APIX";
    }
    // Asked last, so a known extension outranks the stored type code.
    return file.MacType();
}

}  // namespace

// Turns pairs of hex digits into bytes without ever failing. An odd last digit stands alone, so
// "4D2" gives 4D 02; a bad second digit is dropped, so "4G" gives 04; a bad first digit makes the
// whole pair 00.
std::string HexToBytes(std::string_view hex) {
    std::string bytes;
    bytes.reserve((hex.size() + 1) / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int value = 0;
        const int high = HexDigit(hex[i]);
        if (high >= 0) {
            value = high;
            if (i + 1 < hex.size()) {
                const int low = HexDigit(hex[i + 1]);
                if (low >= 0) value = high * 16 + low;
            }
        }
        bytes.push_back(static_cast<char>(static_cast<unsigned char>(value)));
    }
    return bytes;
}

std::string DetectFileType(BinaryStream& stream, const FileRef& file, bool* fromData) {
    std::string type;
    try {
        type = SignatureType(stream);
    } catch (const StreamError&) {
        // A failed read counts as an answer from the data: the text is not empty, so fromData
        // becomes true and the name is not tried.
        type = "Error";
    }
    stream.SetPosition(0);
    if (fromData != nullptr) *fromData = !type.empty();
    if (!type.empty()) return type;
    return NameType(file);
}

}  // namespace velmora::metadata
