// Builds the bytes of containers for the tests: ISO base media and JPEG XL
// boxes, PNG and WebP chunks, RAF headers, around a small TIFF block.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "Bytes.h"

namespace velmora::testing::containers {

inline std::string Cat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (const std::string_view part : parts) out.append(part);
    return out;
}

// A box: 32-bit size, type, payload.
inline std::string Box(std::string_view type, std::string_view payload) {
    return Cat({Be32(static_cast<std::uint32_t>(8 + payload.size())), type, payload});
}
// A box with the 64-bit size (size field 1).
inline std::string LargeBox(std::string_view type, std::string_view payload) {
    return Cat({Be32(1), type, Be(16 + payload.size(), 8), payload});
}
// A box whose size field is 0: it runs to the end of what encloses it.
inline std::string OpenBox(std::string_view type, std::string_view payload) { return Cat({Be32(0), type, payload}); }
// A full box: version, 24-bit flags, payload.
inline std::string FullBox(std::string_view type, std::uint32_t version, std::string_view payload) {
    return Box(type, Cat({Be(version, 1), Be(0, 3), payload}));
}

inline std::string Ftyp(std::string_view major, std::initializer_list<std::string_view> compatible = {}) {
    std::string payload = Cat({major, Be32(0)});
    for (const std::string_view brand : compatible) payload.append(brand);
    return Box("ftyp", payload);
}

// An infe entry of version 2 (16-bit item ID) or 3 (32-bit).
inline std::string Infe(std::uint32_t version, std::uint32_t id, std::string_view type) {
    return FullBox("infe", version, Cat({Be(id, version == 2 ? 2 : 4), Be16(0), type, std::string(1, '\0')}));
}
// iinf of version 0 (16-bit count) or 1 (32-bit).
inline std::string Iinf(std::uint32_t version, std::uint32_t count, std::string_view entries) {
    return FullBox("iinf", version, Cat({Be(count, version == 0 ? 2 : 4), entries}));
}

// A RIFF chunk (size least significant byte first, data padded to an even
// length), and a WebP file of chunks whose RIFF size is off by `sizeChange`.
inline std::string RiffChunk(std::string_view type, const std::string& data) {
    std::string chunk = Cat({type, Le32(static_cast<std::uint32_t>(data.size())), data});
    if (data.size() % 2 == 1) chunk.push_back('\0');
    return chunk;
}
inline std::string WebP(const std::string& chunks, std::int64_t sizeChange = 0) {
    return Cat({"RIFF",
                Le32(static_cast<std::uint32_t>(4 + static_cast<std::int64_t>(chunks.size()) + sizeChange)),
                "WEBP",
                chunks});
}

// A RAF file: its header, the offset and length of the embedded JPEG, then
// `rest` from byte 104.
inline std::string Raf(std::uint32_t offset, std::uint32_t length, const std::string& rest) {
    std::string header = "FUJIFILMCCD-RAW 0201FF383501";
    header.resize(84, '\0');
    return Cat({header, Be32(offset), Be32(length), std::string(12, '\0'), rest});
}

// A TIFF header followed by a few bytes, enough for the walkers.
inline std::string SmallTiff() { return std::string("II\x2A\x00\x08\x00\x00\x00\x00\x00", 10); }

}  // namespace velmora::testing::containers

#include <optional>
#include <utility>
#include <vector>

namespace velmora::testing::containers {

struct IlocItem {
    std::uint32_t id = 0;
    std::uint32_t method = 0;  // construction method (iloc versions 1 and 2)
    std::uint64_t base = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> extents;  // offset, length
    std::optional<std::uint32_t> extentCount = std::nullopt;       // the count written, when not the real one
};

struct IlocLayout {
    std::uint32_t version = 0;
    int offsetSize = 4;
    int lengthSize = 4;
    int baseSize = 0;
    int indexSize = 0;                   // versions 1 and 2
    std::optional<std::uint32_t> count;  // the item count written, when not the real one
};

inline std::string Iloc(const IlocLayout& layout, const std::vector<IlocItem>& items) {
    const int idSize = layout.version < 2 ? 2 : 4;
    std::string payload =
        Cat({Be(static_cast<std::uint32_t>(layout.offsetSize << 4 | layout.lengthSize), 1),
             Be(static_cast<std::uint32_t>(layout.baseSize << 4 | (layout.version ? layout.indexSize : 0)), 1),
             Be(layout.count.value_or(static_cast<std::uint32_t>(items.size())), idSize)});
    for (const IlocItem& item : items) {
        payload += Be(item.id, idSize);
        if (layout.version >= 1) payload += Be16(item.method);
        payload += Be16(0);  // data reference index
        payload += Be(item.base, layout.baseSize);
        payload += Be16(item.extentCount.value_or(static_cast<std::uint32_t>(item.extents.size())));
        for (const auto& [offset, length] : item.extents) {
            if (layout.version >= 1) payload += Be(1, layout.indexSize);
            payload += Be(offset, layout.offsetSize);
            payload += Be(length, layout.lengthSize);
        }
    }
    return FullBox("iloc", layout.version, payload);
}

// The payload of an EXIF item: the skip count, "Exif" 00 00, the TIFF block.
inline std::string ExifItem(std::string_view tiff) { return Cat({Be32(6), std::string_view("Exif\0\0", 6), tiff}); }

inline const std::string kPixels(40, 'p');

inline const std::string kHdlr = FullBox("hdlr", 0, Cat({Be32(0), "pict", std::string(13, '\0')}));

// ftyp, meta (hdlr, iinf, iloc, extra boxes), then mdat with the payload.
// Extents of construction method 0 are given from the start of mdat's
// payload and moved to file offsets here.
inline std::string HeifFile(const std::string& ftyp,
                            const std::string& iinf,
                            const IlocLayout& layout,
                            std::vector<IlocItem> items,
                            const std::string& mdat,
                            const std::string& extraMeta = {}) {
    const auto meta = [&](const std::vector<IlocItem>& located) {
        return FullBox("meta", 0, Cat({kHdlr, iinf, Iloc(layout, located), extraMeta}));
    };
    const std::uint64_t mdatStart = ftyp.size() + meta(items).size() + 8;
    for (IlocItem& item : items) {
        if (item.method != 0) continue;
        for (auto& extent : item.extents) extent.first += mdatStart;
    }
    return Cat({ftyp, meta(items), Box("mdat", mdat)});
}

// Files whose iloc lists far more than its bytes: each costs a walker that
// takes the counts at their word far more work, reads or memory than the
// file has bytes.

// An iloc of `items` items whose offsets and lengths take no byte (field
// sizes 0): every extent runs from its item's base offset to the end of the
// file. The items before the last list 65,535 extents each; the last is the
// EXIF item, with `exifExtents` extents and, when base offsets take 4
// bytes, its base where `exifItem` lies, at the end of the file.
inline std::string HeifOfEmptyExtents(
    std::uint32_t version, int baseSize, std::uint32_t items, std::uint32_t exifExtents, const std::string& exifItem) {
    const IlocLayout layout{version, 0, 0, baseSize, 0, {}};
    std::vector<IlocItem> list(items);
    for (std::uint32_t i = 0; i < items; ++i) {
        list[i].id = i + 1;
        list[i].extentCount = 65535;
    }
    list.back().extentCount = exifExtents;
    const std::string iinf = Iinf(0, 1, Infe(3, items, "Exif"));
    const std::string mdat = kPixels + exifItem;
    const std::string probe = HeifFile(Ftyp("heic"), iinf, layout, list, mdat);
    list.back().base = probe.size() - exifItem.size();
    return HeifFile(Ftyp("heic"), iinf, layout, std::move(list), mdat);
}

// The EXIF item, padded with zeros to `extents` bytes (at most 65,535), in
// one-byte extents that alternate between two runs of mdat `gap` bytes
// apart: its even bytes at the start of mdat, its odd bytes at the end of
// the file.
inline std::string HeifOfAlternatingExtents(std::string exifItem, std::uint32_t extents, std::size_t gap) {
    exifItem.resize(extents, '\0');
    std::string evens;
    std::string odds;
    for (std::size_t i = 0; i < exifItem.size(); ++i) (i % 2 == 0 ? evens : odds).push_back(exifItem[i]);
    IlocItem item{1, 0, 0, {}, {}};
    for (std::size_t i = 0; i < exifItem.size(); ++i) {
        item.extents.emplace_back(i % 2 == 0 ? i / 2 : evens.size() + gap + i / 2, 1);
    }
    return HeifFile(
        Ftyp("heic"), Iinf(0, 1, Infe(2, 1, "Exif")), {}, {std::move(item)}, evens + std::string(gap, 'p') + odds);
}

// The EXIF item, padded with zeros to `extents` bytes, in one-byte extents
// that move forward through mdat, each `stride` bytes after the one before.
inline std::string HeifOfSpacedExtents(std::string exifItem, std::uint32_t extents, std::size_t stride) {
    exifItem.resize(extents, '\0');
    std::string mdat(exifItem.size() * stride, 'p');
    IlocItem item{1, 0, 0, {}, {}};
    for (std::size_t i = 0; i < exifItem.size(); ++i) {
        mdat[i * stride] = exifItem[i];
        item.extents.emplace_back(i * stride, 1);
    }
    return HeifFile(Ftyp("heic"), Iinf(0, 1, Infe(2, 1, "Exif")), {}, {std::move(item)}, mdat);
}

inline const std::string kCanonUuid("\x85\xc0\xb6\x87\x82\x0f\x11\xe0\x81\x11\xf4\xce\x46\x2b\x6a\x48", 16);

inline std::string Cr3(const std::string& canonBoxes, const std::string& beforeUuid = {}) {
    return Cat(
        {Ftyp("crx ", {"crx ", "isom"}),
         Box("moov", Cat({beforeUuid, Box("uuid", kCanonUuid + canonBoxes), Box("mvhd", std::string(100, '\0'))})),
         Box("mdat", kPixels)});
}

}  // namespace velmora::testing::containers
