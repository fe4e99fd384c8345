#include "metadata/PhotoshopResources.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "metadata/BinaryStream.h"
#include "metadata/AsciiText.h"
#include "metadata/FileRef.h"
#include "metadata/FileType.h"
#include "metadata/ResourceFork.h"

namespace velmora::metadata {

namespace {

constexpr char kDosEpsMagic[] = "\xC5\xD0\xD3\xC6";
constexpr std::int64_t kWindowSize = 65536;
constexpr std::int64_t kBlockWithoutEnd = 50000;
constexpr std::uint16_t kExifResourceId = 1058;

// Photoshop resource blocks looked at before resource 1058: a real document
// has a few dozen; a made-up one of millions of empty blocks ends here.
constexpr std::size_t kPhotoshopBlockBudget = std::size_t{1} << 20;

// Offset of the first occurrence of needle in text, letters compared
// without regard to case; none when it does not occur.
std::optional<std::int64_t> FindIgnoringCase(std::string_view text, std::string_view needle) {
    const auto it = std::search(text.begin(), text.end(), needle.begin(), needle.end(), [](char x, char y) {
        return LowerAscii(x) == LowerAscii(y);
    });
    if (it == text.end()) return std::nullopt;
    return static_cast<std::int64_t>(it - text.begin());
}

// The value of the hexadecimal digits at the start of a field of `width`
// characters at `place` (0-based); 0 when the field starts with none or lies
// past the end of the text.
std::uint64_t HexField(std::string_view text, std::uint64_t place, std::uint64_t width) {
    std::uint64_t value = 0;
    for (std::uint64_t i = 0; i < width && place + i < text.size(); ++i) {
        const int digit = HexDigit(text[static_cast<std::size_t>(place + i)]);
        if (digit < 0) break;
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return value;
}

}  // namespace

std::string EpsResourceBlockHex(BinaryStream& stream) {
    std::string text;
    try {
        stream.SetPosition(0);
        const std::string head = stream.Read(8);
        std::int64_t base = 0;
        if (head.size() >= 4 && std::string_view(head).substr(0, 4) == std::string_view(kDosEpsMagic, 4)) {
            // DOS EPS header: bytes 4 to 7 hold the offset of the PostScript
            // text, least significant byte first (missing bytes read as 0).
            std::array<char, 4> offset{};
            std::copy(head.begin() + 4, head.end(), offset.begin());
            base = static_cast<std::int64_t>(Load32(offset.data(), ByteOrder::LittleEndian));
        }
        // The window starts one byte after the PostScript text's first byte
        // (the "%" of its "%!PS", never a block).
        const std::int64_t window = base + 1;
        stream.SetPosition(window);
        text = stream.Read(kWindowSize);

        const std::optional<std::int64_t> begin = FindIgnoringCase(text, "3842494D");
        if (!begin) return text;
        const std::optional<std::int64_t> end = FindIgnoringCase(text, "%EndPhotoshop");
        // An end marker before the first signature gives an empty block.
        const std::int64_t length = end ? std::max<std::int64_t>(*end - *begin, 0) : kBlockWithoutEnd;

        stream.SetPosition(window + *begin);
        text = stream.Read(length);
        // Line prefixes "% ", blanks and line ends (CR, LF or both) go.
        std::erase_if(text, [](char c) { return c == '%' || c == ' ' || c == '\r' || c == '\n'; });
    } catch (const StreamError&) {
    }
    return text;
}

std::string ExifFromResourceBlockHex(std::string_view irbHex) {
    // Places are 64-bit and every record moves the place on by at least 24
    // digits, so the walk always ends.
    std::uint64_t place = 0;
    while (place < irbHex.size()) {
        if (!EqualsIgnoringAsciiCase(irbHex.substr(static_cast<std::size_t>(place), 8), "3842494D")) return {};
        place += 8;
        const std::uint64_t id = HexField(irbHex, place, 4);
        place += 4;
        const std::uint64_t nameLength = HexField(irbHex, place, 2);
        place += 2;
        if (nameLength == 0) {
            place += 2;  // the pad byte of the empty name
        } else {
            place += 2 * nameLength + (nameLength % 2 == 0 ? 2 : 0);
        }
        const std::uint64_t size = HexField(irbHex, place, 8);
        place += 8;
        const std::uint64_t dataPlace = place;
        place += 2 * size + (size % 2 == 1 ? 2 : 0);
        if (id == kExifResourceId) {
            if (dataPlace >= irbHex.size()) return {};
            const std::uint64_t digits = std::min<std::uint64_t>(2 * size, irbHex.size() - dataPlace);
            return HexToBytes(irbHex.substr(static_cast<std::size_t>(dataPlace), static_cast<std::size_t>(digits)));
        }
    }
    return {};
}

std::optional<std::int64_t> PhotoshopExifPosition(BinaryStream& stream) {
    stream.SetByteOrder(ByteOrder::BigEndian);
    // The colour-mode data, whose length's low half is at byte 28, then the
    // image-resources section.
    stream.SetPosition(28);
    const std::uint16_t colourModeLength = stream.ReadUShort();
    stream.SetPosition(static_cast<std::int64_t>(colourModeLength) + 30);
    stream.ReadLong();  // length of the image-resources section, not used
    for (std::size_t block = 0; block < kPhotoshopBlockBudget; ++block) {
        if (!EqualsIgnoringAsciiCase(stream.ReadView(4), "8BIM")) return std::nullopt;
        const std::uint16_t id = stream.ReadUShort();
        // The name: a length byte, that many bytes, and a pad byte that
        // makes the two an even number of bytes.
        const std::string_view lengthByte = stream.ReadView(1);
        const std::int64_t nameLength = lengthByte.empty() ? 0 : static_cast<unsigned char>(lengthByte[0]);
        stream.SetPosition(stream.Position() + nameLength + ((nameLength + 1) % 2 == 1 ? 1 : 0));
        const std::int64_t sizeField = stream.Position();
        const std::uint32_t size = stream.ReadULong();
        stream.SetPosition(stream.Position() + static_cast<std::int64_t>(size) + (size % 2 == 1 ? 1 : 0));
        if (id == kExifResourceId) return sizeField + 4;
    }
    return std::nullopt;
}

std::string ForkExifResource(const FileRef& file) {
    std::optional<ResourceFork> fork = file.OpenResourceFork();
    if (!fork) return {};
    std::string bytes = fork->GetResource("8BIM", static_cast<std::int16_t>(kExifResourceId));
    fork->Close();
    return bytes;
}

}  // namespace velmora::metadata
