/*
 * Turns bytes into code points and back, one UTF-8 sequence at a time. Whole-text validation peels
 * sequences off the front until none are left or one fails to decode; conversion keeps text that
 * passes and re-encodes the rest byte by byte. No state is shared between calls.
 */
#include "metadata/TextEncoding.h"

namespace velmora::metadata {

namespace {

bool AllAscii(std::string_view bytes) {
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

}  // namespace

// Well-formed UTF-8 as Unicode defines it: the shortest form only, no
// surrogate code points (U+D800..U+DFFF), nothing above U+10FFFF.
std::size_t Utf8Sequence(std::string_view bytes, char32_t& point) {
    if (bytes.empty()) return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        point = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, point = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, point = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, point = lead & 0x07u, least = 0x10000;
    } else {
        return 0;  // 80..C1 and F5..FF never start a character
    }
    if (bytes.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        // On this return point already holds partial bits, so callers go by the length.
        if ((byte(i) & 0xC0u) != 0x80u) return 0;
        point = (point << 6) | (byte(i) & 0x3Fu);
    }
    // Rejects what the lead byte lets through: E0 9F BF gives 0x7FF, below the 0x800 where three
    // bytes begin; ED A0 80 gives U+D800; F4 90 80 80 gives 0x110000.
    if (point < least || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) return 0;
    return length;
}

// Encodes the value as given, so the caller passes a real code point: 0xE9 becomes C3 A9.
void AppendUtf8(std::string& out, char32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

bool IsValidUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        char32_t point = 0;
        const std::size_t length = Utf8Sequence(bytes, point);
        if (length == 0) return false;
        bytes.remove_prefix(length);
    }
    return true;
}

std::string BytesToUtf8(std::string_view bytes) {
    // One malformed sequence switches the whole text to Latin-1, not just that byte.
    if (AllAscii(bytes) || IsValidUtf8(bytes)) return std::string(bytes);
    // Latin-1: each byte is the code point of the same number.
    std::string out;
    out.reserve(bytes.size() * 2);
    // Without the unsigned cast, a signed char holding E9 would widen to a huge code point.
    for (char c : bytes) AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

}  // namespace velmora::metadata
