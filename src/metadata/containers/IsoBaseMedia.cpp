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
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>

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
        // Version and flags, the item's ID (16 or 32 bits), the protection
        // index and the item type, read at once.
        const std::string_view entry =
            BytesAt(stream, infe.payload, std::min<std::int64_t>(infe.end - infe.payload, 14));
        if (entry.size() < 4) return false;
        const auto entryVersion = static_cast<unsigned char>(entry[0]);
        if (entryVersion != 2 && entryVersion != 3) continue;
        const std::uint32_t idSize = entryVersion == 2 ? 2 : 4;
        if (entry.size() < 4 + idSize + 2 + 4) return false;
        if (Be32(entry, 4 + idSize + 2) == FourCC("Exif")) {
            item = static_cast<std::uint32_t>(BeNumber(entry.data() + 4, idSize));
            return true;
        }
    }
    return false;
}

// Where iloc says an item's bytes lie: its construction method and base
// offset, and its extents' fields, which begin at `fields` in the stream.
struct ItemLocation {
    std::uint32_t constructionMethod = 0;
    std::uint64_t baseOffset = 0;
    std::uint32_t extentCount = 0;
    std::int64_t fields = 0;
    std::uint32_t indexSize = 0;
    std::uint32_t offsetSize = 0;
    std::uint32_t lengthSize = 0;

    std::uint32_t ExtentSize() const { return indexSize + offsetSize + lengthSize; }
};

bool ValidFieldSize(std::uint32_t size) { return size == 0 || size == 4 || size == 8; }

// The location that iloc (versions 0, 1 and 2) gives the item. The items
// before it are passed over, their extents in one step. Its own extents
// are counted against the box's bytes: an extent whose fields are all of
// size 0 takes no byte of the box, so without that bound a box of a few
// bytes could list any number of them.
bool FindItemLocation(BinaryStream& stream, const Box& iloc, std::uint32_t item, ItemLocation& location) {
    std::uint32_t version = 0;
    if (!FullBoxVersion(stream, iloc, version) || version > 2) return false;
    Cursor c(stream, iloc.payload + 4, iloc.end);
    std::uint32_t sizes = 0;
    std::uint32_t moreSizes = 0;
    if (!c.U8(sizes) || !c.U8(moreSizes)) return false;
    location.offsetSize = sizes >> 4;
    location.lengthSize = sizes & 0xF;
    location.indexSize = version == 0 ? 0 : moreSizes & 0xF;
    const std::uint32_t baseOffsetSize = moreSizes >> 4;
    if (!ValidFieldSize(location.offsetSize) || !ValidFieldSize(location.lengthSize) ||
        !ValidFieldSize(baseOffsetSize) || !ValidFieldSize(location.indexSize)) {
        return false;
    }
    // An item: its ID, the construction method (versions 1 and 2), the data
    // reference index, the base offset and the count of extents.
    const std::uint32_t idSize = version < 2 ? 2 : 4;
    const std::uint32_t methodSize = version >= 1 ? 2 : 0;
    const std::uint32_t headerSize = idSize + methodSize + 2 + baseOffsetSize + 2;
    std::uint32_t items = 0;
    if (!c.Uint(static_cast<int>(idSize), items)) return false;
    // The items are taken from windows of up to 64 KiB of the box's bytes,
    // read as the walk reaches them (nothing else reads the stream
    // meanwhile). Each item takes at least 6 bytes, so a count larger than
    // the box can hold ends the loop at the box's end; as in iinf, no more
    // items are examined than boxes in one level of a walk.
    constexpr std::int64_t kWindowBytes = 64 * 1024;
    std::int64_t at = c.Position();
    std::int64_t windowStart = at;
    std::string_view window;
    for (std::uint32_t i = 0; i < items && i < static_cast<std::uint32_t>(kBoxBudget); ++i) {
        ++walkSteps;
        if (iloc.end - at < headerSize) return false;
        if (at + headerSize > windowStart + static_cast<std::int64_t>(window.size())) {
            windowStart = at;
            window = BytesAt(stream, at, std::min(iloc.end - at, kWindowBytes));
            if (window.empty()) return false;
        }
        const char* header = window.data() + (at - windowStart);
        const std::uint64_t id = BeNumber(header, idSize);
        const auto extentCount = static_cast<std::uint32_t>(BeNumber(header + headerSize - 2, 2));
        const std::uint64_t extentBytes = std::uint64_t{extentCount} * location.ExtentSize();
        at += headerSize;
        if (static_cast<std::uint64_t>(iloc.end - at) < extentBytes) return false;
        if (id != item) {
            at += static_cast<std::int64_t>(extentBytes);
            continue;
        }
        if (extentCount == 0 || extentCount > iloc.end - iloc.start) return false;
        location.constructionMethod = static_cast<std::uint32_t>(BeNumber(header + idSize, methodSize) & 0xF);
        location.baseOffset = BeNumber(header + idSize + methodSize + 2, baseOffsetSize);
        location.extentCount = extentCount;
        location.fields = at;
        return true;
    }
    return false;
}

// An extent: at first its offset and length as iloc gives them, once
// placed where its bytes lie in the stream.
struct Extent {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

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

// Calls visit(extent) for each of the item's extents in order, placed in
// [areaStart, areaStart + areaLength); false when the fields cannot be
// read, an extent does not lie whole in the area, or visit says false. The
// fields are read a batch of extents at a time, so that visit may read the
// stream; nothing is held for the whole item: a walk that needs its
// extents twice reads their fields twice.
template <typename Visit>
bool ForEachExtent(BinaryStream& stream,
                   const ItemLocation& location,
                   std::int64_t areaStart,
                   std::int64_t areaLength,
                   Visit&& visit) {
    constexpr std::uint32_t kBatch = 1024;
    std::array<Extent, kBatch> batch;
    const std::uint32_t extentSize = location.ExtentSize();
    std::int64_t at = location.fields;
    for (std::uint32_t done = 0; done < location.extentCount;) {
        const std::uint32_t count = std::min(kBatch, location.extentCount - done);
        std::string_view fields;
        if (extentSize > 0) {
            fields = BytesAt(stream, at, std::int64_t{count} * extentSize);
            if (fields.empty()) return false;
            at += std::int64_t{count} * extentSize;
        }
        for (std::uint32_t e = 0; e < count; ++e) {
            ++walkSteps;
            Extent& extent = batch[e];
            extent = Extent{};
            if (extentSize > 0) {
                const char* field = fields.data() + std::size_t{e} * extentSize + location.indexSize;
                extent.offset = BeNumber(field, location.offsetSize);
                extent.length = BeNumber(field + location.offsetSize, location.lengthSize);
            }
            if (!PlaceExtent(location.baseOffset, areaStart, areaLength, extent)) return false;
        }
        for (std::uint32_t e = 0; e < count; ++e) {
            if (!visit(batch[e])) return false;
        }
        done += count;
    }
    return true;
}

// The stream's bytes in blocks of 64 KiB, each read once, when a copy
// first asks for it: extents that jump back and forth between two places
// cost one read of each place, not a read of the stream's window at each
// jump, and a file's blocks are at most the file.
class BlockCache {
public:
    explicit BlockCache(BinaryStream& stream) : stream_(stream) {}

    // Copies [offset, offset + length) of the stream to out; false when the
    // stream holds fewer bytes there.
    bool Copy(std::uint64_t offset, std::uint64_t length, char* out) {
        while (length > 0) {
            const std::uint64_t index = offset / kBlockBytes;
            const std::string& block = Block(index);
            const std::uint64_t within = offset - index * kBlockBytes;
            if (within >= block.size()) return false;
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(length, block.size() - within));
            // Byte by byte when short: extents of a few bytes are not worth
            // a call each.
            if (n <= 16) {
                for (std::size_t i = 0; i < n; ++i) out[i] = block[within + i];
            } else {
                std::memcpy(out, block.data() + within, n);
            }
            out += n;
            offset += n;
            length -= n;
        }
        return true;
    }

private:
    static constexpr std::uint64_t kBlockBytes = 64 * 1024;

    // The block, read when first asked for; the two asked for last are
    // found without a look-up.
    const std::string& Block(std::uint64_t index) {
        for (const Recent& recent : recent_) {
            if (recent.block != nullptr && recent.index == index) return *recent.block;
        }
        const auto [at, added] = blocks_.try_emplace(index);
        if (added) {
            stream_.SetPosition(static_cast<std::int64_t>(index * kBlockBytes));
            at->second = stream_.Read(static_cast<std::int64_t>(kBlockBytes));
        }
        recent_[1] = recent_[0];
        recent_[0] = {index, &at->second};
        return at->second;
    }

    struct Recent {
        std::uint64_t index = 0;
        const std::string* block = nullptr;
    };

    BinaryStream& stream_;
    std::map<std::uint64_t, std::string> blocks_;
    std::array<Recent, 2> recent_{};
};

// The item's bytes joined from its extents, held in memory; false when
// they cannot be read. The item is no more than the file holds (`limit`):
// extents that come back to the same bytes again and again make an item of
// no use, however large.
bool JoinExtents(BinaryStream& stream,
                 const ItemLocation& location,
                 std::int64_t areaStart,
                 std::int64_t areaLength,
                 std::uint64_t limit,
                 std::string& joined) {
    BlockCache blocks(stream);
    joined.clear();
    std::size_t used = 0;  // of joined, which grows ahead in doubling steps
    const bool read = ForEachExtent(stream, location, areaStart, areaLength, [&](const Extent& extent) {
        if (extent.length > limit - used) return false;
        const auto length = static_cast<std::size_t>(extent.length);
        if (length > joined.size() - used) joined.resize(std::max(2 * joined.size(), used + length));
        if (!blocks.Copy(extent.offset, extent.length, joined.data() + used)) return false;
        used += length;
        return true;
    });
    joined.resize(used);
    return read;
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
    if (!FindItemLocation(stream, iloc, item, location)) return NoExif(ContainerKind::Heif);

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

    if (location.extentCount == 1) {
        Extent extent;
        if (!ForEachExtent(stream, location, areaStart, areaLength, [&](const Extent& placed) {
                extent = placed;
                return true;
            })) {
            return NoExif(ContainerKind::Heif);
        }
        return TiffBehindSkipCount(ContainerKind::Heif,
                                   stream,
                                   static_cast<std::int64_t>(extent.offset),
                                   static_cast<std::int64_t>(extent.length));
    }
    // Several extents: the item's bytes joined in order.
    std::string joined;
    const auto limit = static_cast<std::uint64_t>(std::min(kJoinedItemLimit, fileLength));
    if (!JoinExtents(stream, location, areaStart, areaLength, limit, joined)) return NoExif(ContainerKind::Heif);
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
