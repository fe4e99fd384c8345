// HEIF, HEIC and AVIF pictures and Canon CR3 raws: files of ISO base media
// boxes that begin with an ftyp box.
//
// HEIF keeps the EXIF block as an item of its top-level meta box: iinf
// names the item of type Exif, iloc says where its bytes lie (in the file or
// in the meta box's idat), and the item begins with the count of bytes to
// skip to reach the TIFF header. CR3 keeps two TIFF blocks in a uuid box of
// moov: CMT1 (IFD0) and CMT2 (the EXIF directory).

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "metadata/BinaryStream.h"
#include "metadata/containers/ContainerBytes.h"

namespace velmora::metadata::containers {

namespace {

constexpr std::array kHeifBrands{
    FourCC("heic"),
    FourCC("heix"),
    FourCC("hevc"),
    FourCC("hevx"),
    FourCC("heim"),
    FourCC("heis"),
    FourCC("hevm"),
    FourCC("hevs"),
    FourCC("mif1"),
    FourCC("msf1"),
    FourCC("mif2"),
    FourCC("miaf"),
    FourCC("avif"),
    FourCC("avis"),
};
constexpr std::uint32_t kCanonBrand = FourCC("crx ");

// Brands looked at in an ftyp box: real ones list a handful.
constexpr int kBrandBudget = 256;

// The bytes of an EXIF item joined from several extents are held in
// memory; a real EXIF block is a few dozen KiB.
constexpr std::int64_t kJoinedItemLimit = std::int64_t{16} << 20;

// Canon's uuid box in moov that holds CMT1 to CMT4.
constexpr std::string_view kCanonUuid{"\x85\xc0\xb6\x87\x82\x0f\x11\xe0\x81\x11\xf4\xce\x46\x2b\x6a\x48", 16};

// ---------------------------------------------------------------------------
// HEIF

// A full box's version; its children or fields begin 4 bytes into the
// payload.
bool FullBoxVersion(BinaryStream& stream, const Box& box, std::uint32_t& version) {
    Cursor cursor(stream, box.payload, box.end);
    return cursor.U8(version) && cursor.Skip(3);
}

// The ID of the first item of type Exif that iinf lists (infe versions 2
// and 3; other entries are passed over).
bool FindExifItem(BinaryStream& stream, const Box& iinf, std::uint32_t& item) {
    std::uint32_t version = 0;
    if (!FullBoxVersion(stream, iinf, version) || version > 1) return false;
    Cursor count(stream, iinf.payload + 4, iinf.end);
    std::uint32_t entries = 0;
    if (!count.Uint(version == 0 ? 2 : 4, entries)) return false;
    std::int64_t at = count.Position();
    for (std::uint32_t i = 0; i < entries && i < static_cast<std::uint32_t>(kBoxBudget); ++i) {
        Box infe;
        if (!ReadBox(stream, at, iinf.end, infe)) return false;
        at = infe.end;
        if (infe.type != FourCC("infe")) continue;
        Cursor entry(stream, infe.payload, infe.end);
        std::uint32_t entryVersion = 0;
        std::uint32_t id = 0;
        std::uint32_t protection = 0;
        std::uint32_t type = 0;
        if (!entry.U8(entryVersion) || !entry.Skip(3)) return false;
        if (entryVersion != 2 && entryVersion != 3) continue;
        if (!entry.Uint(entryVersion == 2 ? 2 : 4, id) || !entry.U16(protection) || !entry.U32(type)) return false;
        if (type == FourCC("Exif")) {
            item = id;
            return true;
        }
    }
    return false;
}

// An extent of an item: its offset and length as iloc gives them, then,
// once placed, where its bytes lie in the stream and where they begin in
// the item.
struct Extent {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint64_t itemAt = 0;
};

struct ItemLocation {
    std::uint32_t constructionMethod = 0;
    std::uint64_t baseOffset = 0;
    std::vector<Extent> extents;
};

bool ValidFieldSize(std::uint32_t size) { return size == 0 || size == 4 || size == 8; }

// The location that iloc (versions 0, 1 and 2) gives the item. The extents
// of the items before it are passed over in one step. Its own extents are
// counted against the box's bytes: an extent whose fields are all of size 0
// takes no byte of the box, so without that bound a box of a few bytes
// could list any number of them.
bool FindItemLocation(BinaryStream& stream, const Box& iloc, std::uint32_t item, ItemLocation& location) {
    std::uint32_t version = 0;
    if (!FullBoxVersion(stream, iloc, version) || version > 2) return false;
    Cursor c(stream, iloc.payload + 4, iloc.end);
    std::uint32_t sizes = 0;
    std::uint32_t moreSizes = 0;
    if (!c.U8(sizes) || !c.U8(moreSizes)) return false;
    const std::uint32_t offsetSize = sizes >> 4;
    const std::uint32_t lengthSize = sizes & 0xF;
    const std::uint32_t baseOffsetSize = moreSizes >> 4;
    const std::uint32_t indexSize = version == 0 ? 0 : moreSizes & 0xF;
    if (!ValidFieldSize(offsetSize) || !ValidFieldSize(lengthSize) || !ValidFieldSize(baseOffsetSize) ||
        !ValidFieldSize(indexSize)) {
        return false;
    }
    const std::int64_t extentSize = indexSize + offsetSize + lengthSize;
    std::uint32_t items = 0;
    if (!c.Uint(version < 2 ? 2 : 4, items)) return false;
    // Each item takes at least 6 bytes, so a count larger than the box can
    // hold ends the loop at the box's end.
    for (std::uint32_t i = 0; i < items; ++i) {
        std::uint32_t id = 0;
        std::uint32_t method = 0;
        std::uint32_t dataReference = 0;
        std::uint64_t baseOffset = 0;
        std::uint32_t extentCount = 0;
        if (!c.Uint(version < 2 ? 2 : 4, id)) return false;
        if (version >= 1 && !c.U16(method)) return false;
        if (!c.U16(dataReference) || !c.Number(static_cast<int>(baseOffsetSize), baseOffset) || !c.U16(extentCount)) {
            return false;
        }
        if (id != item) {
            if (!c.Skip(extentCount * extentSize)) return false;
            continue;
        }
        if (extentCount > iloc.end - iloc.start) return false;
        location.constructionMethod = method & 0xF;
        location.baseOffset = baseOffset;
        location.extents.assign(extentCount, Extent{});
        for (Extent& extent : location.extents) {
            std::uint64_t index = 0;
            if (!c.Number(static_cast<int>(indexSize), index) ||
                !c.Number(static_cast<int>(offsetSize), extent.offset) ||
                !c.Number(static_cast<int>(lengthSize), extent.length)) {
                return false;
            }
        }
        return true;
    }
    return false;
}

// Places the extent: where its bytes lie in [areaStart, areaStart +
// areaLength), or false when they do not lie whole in it. A length of 0
// runs to the end.
bool PlaceExtent(std::uint64_t base, std::int64_t areaStart, std::int64_t areaLength, Extent& extent) {
    const auto area = static_cast<std::uint64_t>(areaLength);
    if (base > area || extent.offset > area - base) return false;
    const std::uint64_t start = base + extent.offset;
    if (extent.length == 0) extent.length = area - start;
    if (extent.length > area - start) return false;
    extent.offset = static_cast<std::uint64_t>(areaStart) + start;
    return true;
}

ContainerExif HeifExif(BinaryStream& stream, const Box& ftyp) {
    const std::int64_t fileLength = stream.Length();
    Box meta;
    if (!FindBox(stream, ftyp.end, fileLength, FourCC("meta"), meta)) return NoExif(ContainerKind::Heif);
    std::uint32_t version = 0;
    if (!FullBoxVersion(stream, meta, version)) return NoExif(ContainerKind::Heif);
    const std::int64_t children = meta.payload + 4;
    Box iinf;
    Box iloc;
    std::uint32_t item = 0;
    if (!FindBox(stream, children, meta.end, FourCC("iinf"), iinf) || !FindExifItem(stream, iinf, item) ||
        !FindBox(stream, children, meta.end, FourCC("iloc"), iloc)) {
        return NoExif(ContainerKind::Heif);
    }
    ItemLocation location;
    if (!FindItemLocation(stream, iloc, item, location) || location.extents.empty()) {
        return NoExif(ContainerKind::Heif);
    }

    // Construction method 0: offsets in the file; 1: in the meta box's idat.
    std::int64_t areaStart = 0;
    std::int64_t areaLength = fileLength;
    if (location.constructionMethod == 1) {
        Box idat;
        if (!FindBox(stream, children, meta.end, FourCC("idat"), idat)) return NoExif(ContainerKind::Heif);
        areaStart = idat.payload;
        areaLength = idat.end - idat.payload;
    } else if (location.constructionMethod != 0) {
        return NoExif(ContainerKind::Heif);
    }

    // The item's bytes, joined from its extents, are no more than the file
    // holds: extents that come back to the same bytes again and again make
    // an item of no use, however large.
    std::vector<Extent>& extents = location.extents;
    const auto limit = static_cast<std::uint64_t>(std::min(kJoinedItemLimit, fileLength));
    std::uint64_t total = 0;
    for (Extent& extent : extents) {
        if (!PlaceExtent(location.baseOffset, areaStart, areaLength, extent) || extent.length > limit - total) {
            return NoExif(ContainerKind::Heif);
        }
        extent.itemAt = total;
        total += extent.length;
    }
    if (extents.size() == 1) {
        return TiffBehindSkipCount(ContainerKind::Heif,
                                   stream,
                                   static_cast<std::int64_t>(extents[0].offset),
                                   static_cast<std::int64_t>(extents[0].length));
    }

    // Several extents: the item's bytes joined in order, held in memory. The
    // extents are read in the order in which they lie in the stream, so that
    // extents that jump back and forth cost one pass over the bytes they
    // cover, not a fresh read each.
    std::sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) { return a.offset < b.offset; });
    std::string joined(static_cast<std::size_t>(total), '\0');
    for (const Extent& extent : extents) {
        if (extent.length == 0) continue;
        const std::string_view bytes =
            BytesAt(stream, static_cast<std::int64_t>(extent.offset), static_cast<std::int64_t>(extent.length));
        if (bytes.empty()) return NoExif(ContainerKind::Heif);
        bytes.copy(joined.data() + extent.itemAt, bytes.size());
    }
    return TiffBehindSkipCount(ContainerKind::Heif, std::move(joined));
}

// ---------------------------------------------------------------------------
// CR3

ContainerExif CanonExif(BinaryStream& stream, const Box& ftyp) {
    const std::int64_t fileLength = stream.Length();
    Box moov;
    if (!FindBox(stream, ftyp.end, fileLength, FourCC("moov"), moov)) return NoExif(ContainerKind::CanonCr3);
    // Canon's uuid box among moov's boxes.
    std::int64_t at = moov.payload;
    Box canon;
    bool found = false;
    for (int examined = 0; examined < kBoxBudget && !found && at < moov.end; ++examined) {
        if (!ReadBox(stream, at, moov.end, canon)) return NoExif(ContainerKind::CanonCr3);
        found = canon.type == FourCC("uuid") && canon.end - canon.payload >= 16 &&
                BytesAt(stream, canon.payload, 16) == kCanonUuid;
        at = canon.end;
    }
    if (!found) return NoExif(ContainerKind::CanonCr3);
    const std::int64_t children = canon.payload + 16;
    Box cmt1;
    Box cmt2;
    if (!FindBox(stream, children, canon.end, FourCC("CMT2"), cmt2)) return NoExif(ContainerKind::CanonCr3);
    ContainerExif exif{ContainerKind::CanonCr3, Route::CanonPair, {}, std::nullopt};
    exif.block.offset = cmt2.payload;
    exif.block.length = cmt2.end - cmt2.payload;
    if (FindBox(stream, children, canon.end, FourCC("CMT1"), cmt1)) {
        Block ifd0;
        ifd0.offset = cmt1.payload;
        ifd0.length = cmt1.end - cmt1.payload;
        exif.canonIfd0 = ifd0;
    }
    return exif;
}

// The ftyp box at the start, when it lies whole in the file.
bool ReadFtyp(BinaryStream& stream, Box& ftyp) {
    return ReadBox(stream, 0, stream.Length(), ftyp) && ftyp.type == FourCC("ftyp");
}

}  // namespace

ContainerKind IsoBaseMediaKind(BinaryStream& stream) {
    Box ftyp;
    if (!ReadFtyp(stream, ftyp)) return ContainerKind::None;
    // Major brand, minor version, then the compatible brands.
    Cursor brands(stream, ftyp.payload, ftyp.end);
    std::uint32_t brand = 0;
    std::uint32_t minor = 0;
    if (!brands.U32(brand) || !brands.U32(minor)) return ContainerKind::None;
    for (int i = 0; i < kBrandBudget; ++i) {
        if (brand == kCanonBrand) return ContainerKind::CanonCr3;
        for (const std::uint32_t heif : kHeifBrands) {
            if (brand == heif) return ContainerKind::Heif;
        }
        if (!brands.U32(brand)) break;
    }
    return ContainerKind::None;
}

ContainerExif IsoBaseMediaExif(BinaryStream& stream) {
    const ContainerKind kind = IsoBaseMediaKind(stream);
    Box ftyp;
    if (kind == ContainerKind::None || !ReadFtyp(stream, ftyp)) return NoExif(ContainerKind::None);
    return kind == ContainerKind::CanonCr3 ? CanonExif(stream, ftyp) : HeifExif(stream, ftyp);
}

}  // namespace velmora::metadata::containers
