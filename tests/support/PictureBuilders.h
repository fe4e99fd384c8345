// Builds the files that carry a TIFF structure: a JPEG, a Photoshop
// document and its image resources, an EPS file with a Photoshop block,
// with or without the DOS EPS header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Bytes.h"

namespace velmora::testing {

// A JPEG file: SOI, a JFIF APP0, the TIFF structure in an APP1 "Exif"
// segment (none when `tiff` is empty), then `after` (more segments, scan
// data) and EOI.
inline std::string Jpeg(std::string_view tiff = {}, std::string_view after = {}) {
    ByteWriter w(false);
    w.U8(0xFF).U8(0xD8);
    w.U8(0xFF).U8(0xE0).U16(16).Raw(std::string_view("JFIF\0", 5)).U8(1).U8(1).U8(0).U16(1).U16(1).U8(0).U8(0);
    if (!tiff.empty()) {
        w.U8(0xFF).U8(0xE1).U16(static_cast<std::uint32_t>(2 + 6 + tiff.size())).Raw(std::string_view("Exif\0\0", 6));
        w.Raw(tiff);
    }
    w.Raw(after);
    w.U8(0xFF).U8(0xD9);
    return w.Take();
}

// One Photoshop image resource record ("8BIM", id, Pascal name padded to an
// even length, size, data padded to an even length); `declaredSize`, when
// given, is written in place of the data's size.
inline std::string PhotoshopResource(std::uint16_t id,
                                     std::string_view name,
                                     std::string_view data,
                                     std::optional<std::uint32_t> declaredSize = std::nullopt) {
    ByteWriter w(false);
    w.Raw("8BIM").U16(id).U8(static_cast<std::uint32_t>(name.size())).Raw(name);
    if ((name.size() + 1) % 2 == 1) w.U8(0);
    w.U32(declaredSize.value_or(static_cast<std::uint32_t>(data.size()))).Raw(data);
    if (data.size() % 2 == 1) w.U8(0);
    return w.Take();
}

// A Photoshop document: the 26-byte header, colour-mode data, the image
// resources, an empty layer section and a little image data.
inline std::string Psd(std::string_view resources, std::string_view colourModeData = {}) {
    ByteWriter w(false);
    w.Raw("8BPS").U16(1).Fill(6).U16(3).U32(2).U32(2).U16(8).U16(3);
    w.U32(static_cast<std::uint32_t>(colourModeData.size())).Raw(colourModeData);
    w.U32(static_cast<std::uint32_t>(resources.size())).Raw(resources);
    w.U32(0);
    w.U16(0).Fill(12, '\x7F');
    return w.Take();
}

inline std::string Hex(std::string_view bytes, bool lower = false) {
    const char* digits = lower ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string hex;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 0x0F]);
    }
    return hex;
}

// PostScript text of an EPS file with a Photoshop block: the resource bytes
// as hex lines of 64 digits, each line "% " + digits, closed by
// "%EndPhotoshop"; lines end with `eol`.
inline std::string EpsText(std::string_view resources, std::string_view eol = "\n", bool lower = false) {
    std::string ps;
    const auto line = [&](std::string_view text) {
        ps.append(text);
        ps.append(eol);
    };
    line("%!PS-Adobe-3.0 EPSF-3.0");
    line("%%BoundingBox: 0 0 2 2");
    line("%%Creator: a test");
    line("%%EndComments");
    line("%BeginPhotoshop: " + std::to_string(resources.size()));
    const std::string hex = Hex(resources, lower);
    for (std::size_t i = 0; i < hex.size(); i += 64) line("% " + hex.substr(i, 64));
    line("%EndPhotoshop");
    line("gsave 0 0 moveto 2 2 lineto stroke grestore");
    line("%%EOF");
    return ps;
}

// The DOS EPS header (C5 D0 D3 C6, then the offset and length of the
// PostScript text, least significant byte first) in front of `ps`, with
// `gap` bytes between the header and the text. The offset is the 4 bytes
// at 4.
inline std::string DosEps(std::string_view ps, std::size_t gap = 0) {
    ByteWriter w(true);
    const auto offset = static_cast<std::uint32_t>(30 + gap);
    w.U8(0xC5).U8(0xD0).U8(0xD3).U8(0xC6).U32(offset).U32(static_cast<std::uint32_t>(ps.size()));
    w.U32(0).U32(0).U32(0).U32(0).U16(0xFFFF);
    w.Fill(gap, 'x');
    w.Raw(ps);
    return w.Take();
}

}  // namespace velmora::testing
