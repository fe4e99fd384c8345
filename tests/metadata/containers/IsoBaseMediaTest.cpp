// HEIF / HEIC / AVIF and CR3: the boxes walked to the EXIF item or to
// Canon's CMT1 and CMT2, on bytes built here.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ContainerBuilder.h"
#include "WalkSupport.h"

namespace velmora::testing::containers {
namespace {

using metadata::containers::ContainerKind;
using metadata::containers::Route;

const std::string kIinf = Iinf(0, 2, Cat({Infe(2, 1, "hvc1"), Infe(2, 2, "Exif")}));

std::string PlainHeic() {
    const std::string item = ExifItem(SmallTiff());
    return HeifFile(Ftyp("heic", {"mif1", "heic"}),
                    kIinf,
                    {},
                    {{1, 0, 0, {{0, 40}}}, {2, 0, 0, {{40, item.size()}}}},
                    kPixels + item);
}

TEST(HeifTest, TheExifItemOfIinfIsLocatedByIloc) {
    const std::string file = PlainHeic();
    const auto found = Find(file);
    EXPECT_EQ(found.kind, ContainerKind::Heif);
    ASSERT_EQ(found.route, Route::Tiff);
    EXPECT_FALSE(found.block.held);
    EXPECT_EQ(BlockBytes(file, found), SmallTiff());
}

// Each brand that names a HEIF file, as the major brand or among the
// compatible ones.
TEST(HeifTest, EveryHeifBrandMajorOrCompatible) {
    const std::string item = ExifItem(SmallTiff());
    for (const char* brand : {"heic",
                              "heix",
                              "hevc",
                              "hevx",
                              "heim",
                              "heis",
                              "hevm",
                              "hevs",
                              "mif1",
                              "msf1",
                              "mif2",
                              "miaf",
                              "avif",
                              "avis"}) {
        for (const bool major : {true, false}) {
            const std::string ftyp = major ? Ftyp(brand) : Ftyp("isom", {"mp41", brand});
            const std::string file = HeifFile(ftyp, kIinf, {}, {{2, 0, 0, {{0, item.size()}}}}, item);
            const auto found = Find(file);
            EXPECT_EQ(found.kind, ContainerKind::Heif) << brand << (major ? " major" : " compatible");
            EXPECT_EQ(BlockBytes(file, found), SmallTiff()) << brand;
        }
    }
    // An MP4 video is no picture container of this reader.
    EXPECT_EQ(Find(HeifFile(Ftyp("isom", {"mp41", "avc1"}), kIinf, {}, {{2, 0, 0, {{0, item.size()}}}}, item)).kind,
              ContainerKind::None);
}

// iinf versions 0 and 1, infe versions 2 and 3, iloc versions 0 to 2 with
// their field sizes, base offsets added.
TEST(HeifTest, BoxVersionsAndFieldSizes) {
    const std::string item = ExifItem(SmallTiff());
    struct Case {
        const char* name;
        std::string iinf;
        IlocLayout layout;
        std::uint64_t base;
    };
    const std::vector<Case> cases{
        {"iinf 1, infe 3, iloc 1", Iinf(1, 2, Cat({Infe(3, 1, "hvc1"), Infe(3, 2, "Exif")})), {1, 4, 4, 0, 0, {}}, 0},
        {"iloc 2, 8-byte offsets and lengths", kIinf, {2, 8, 8, 0, 0, {}}, 0},
        {"iloc 1, extent index, 4-byte base", kIinf, {1, 4, 4, 4, 4, {}}, 10},
        {"iloc 0, 8-byte base, 4-byte offset", kIinf, {0, 4, 4, 8, 0, {}}, 10},
        {"iloc 2, no offset field: base alone", kIinf, {2, 0, 4, 4, 0, {}}, 10},
    };
    for (const Case& c : cases) {
        // The extent offset (or the base alone) points at the item, 10 bytes
        // into mdat's payload.
        std::string file;
        const std::string mdat = std::string(10, 'x') + item;
        if (c.layout.offsetSize == 0) {
            // Place the item by its base offset: built with the extent
            // offset moved, then read back with the base carrying it.
            const std::string probe = HeifFile(Ftyp("heic"), c.iinf, c.layout, {{2, 0, 0, {{0, item.size()}}}}, mdat);
            const std::uint64_t mdatStart = probe.size() - mdat.size();
            file = HeifFile(Ftyp("heic"), c.iinf, c.layout, {{2, 0, mdatStart + c.base, {{0, item.size()}}}}, mdat);
        } else {
            file = HeifFile(Ftyp("heic"), c.iinf, c.layout, {{2, 0, c.base, {{10 - c.base, item.size()}}}}, mdat);
        }
        const auto found = Find(file);
        ASSERT_EQ(found.route, Route::Tiff) << c.name;
        EXPECT_EQ(BlockBytes(file, found), SmallTiff()) << c.name;
    }
}

// Construction method 1: the offsets count in the meta box's idat.
TEST(HeifTest, ItemInIdat) {
    const std::string item = ExifItem(SmallTiff());
    const std::string idat = Box("idat", "abc" + item);
    const std::string file =
        HeifFile(Ftyp("avif"), kIinf, {1, 4, 4, 0, 0, {}}, {{2, 1, 0, {{3, item.size()}}}}, kPixels, idat);
    const auto found = Find(file);
    ASSERT_EQ(found.route, Route::Tiff);
    EXPECT_EQ(BlockBytes(file, found), SmallTiff());
    // Method 1 without an idat, and method 2 (item references), give none.
    EXPECT_EQ(Find(HeifFile(Ftyp("avif"), kIinf, {1, 4, 4, 0, 0, {}}, {{2, 1, 0, {{3, item.size()}}}}, kPixels)).route,
              Route::NoExif);
    EXPECT_EQ(
        Find(HeifFile(Ftyp("avif"), kIinf, {1, 4, 4, 0, 0, {}}, {{2, 2, 0, {{3, item.size()}}}}, kPixels, idat)).route,
        Route::NoExif);
}

// Several extents are joined in order (and held); an extent length of 0
// runs to the end of the file.
TEST(HeifTest, ExtentsJoinedAndRunningToTheEnd) {
    const std::string item = ExifItem(SmallTiff());
    const std::string first = item.substr(0, 7);
    const std::string second = item.substr(7);
    // The second piece lies before the first in mdat.
    const std::string file =
        HeifFile(Ftyp("heic"), kIinf, {}, {{2, 0, 0, {{second.size(), 7}, {0, second.size()}}}}, second + first);
    const auto found = Find(file);
    ASSERT_EQ(found.route, Route::Tiff);
    EXPECT_TRUE(found.block.held);
    EXPECT_EQ(found.block.bytes, SmallTiff());

    const std::string toEnd = HeifFile(Ftyp("heic"), kIinf, {}, {{2, 0, 0, {{0, 0}}}}, item);
    const auto open = Find(toEnd);
    ASSERT_EQ(open.route, Route::Tiff);
    EXPECT_EQ(BlockBytes(toEnd, open), SmallTiff());
}

// A box of the 64-bit size, and an mdat of size 0 that runs to the end.
TEST(HeifTest, LargeAndOpenBoxSizes) {
    const std::string item = ExifItem(SmallTiff());
    const std::string meta = FullBox("meta", 0, Cat({kHdlr, kIinf, Iloc({}, {{2, 0, 0, {{0, item.size()}}}})}));
    const std::string ftyp = Ftyp("heic");
    // meta as a large box is 8 bytes longer; mdat's payload follows it.
    const std::string largeMeta = LargeBox("meta", meta.substr(8));
    const std::uint64_t at = ftyp.size() + largeMeta.size() + 8;
    const std::string located = FullBox("meta", 0, Cat({kHdlr, kIinf, Iloc({}, {{2, 0, 0, {{at, item.size()}}}})}));
    const std::string file = Cat({ftyp, LargeBox("meta", located.substr(8)), OpenBox("mdat", item)});
    const auto found = Find(file);
    ASSERT_EQ(found.route, Route::Tiff);
    EXPECT_EQ(BlockBytes(file, found), SmallTiff());
}

// A skip count that does not land on a TIFF header, or lands past the item.
TEST(HeifTest, SkipCountMustLandOnATiffHeader) {
    for (const std::uint32_t skip : {0u, 5u, 7u, 16u, 0xFFFFFFFFu}) {
        const std::string item = Cat({Be32(skip), std::string_view("Exif\0\0", 6), SmallTiff()});
        const std::string file = HeifFile(Ftyp("heic"), kIinf, {}, {{2, 0, 0, {{0, item.size()}}}}, item);
        EXPECT_EQ(Find(file).route, Route::NoExif) << skip;
    }
}

// Files whose boxes, items or extents do not fit what encloses them end
// with no EXIF block, without reading or holding anything past the data.
TEST(HeifTest, DamagedBoxesItemsAndExtents) {
    const std::string item = ExifItem(SmallTiff());
    const std::string good = PlainHeic();
    struct Case {
        const char* name;
        std::string file;
    };
    const std::vector<Case> cases{
        {"no Exif item", HeifFile(Ftyp("heic"), Iinf(0, 1, Infe(2, 1, "hvc1")), {}, {{1, 0, 0, {{0, 4}}}}, item)},
        {"Exif item not in iloc", HeifFile(Ftyp("heic"), kIinf, {}, {{1, 0, 0, {{0, 4}}}}, item)},
        {"iloc count 65535, short box",
         HeifFile(Ftyp("heic"), kIinf, {0, 4, 4, 0, 0, 65535}, {{1, 0, 0, {{0, 4}}}}, item)},
        {"extent past the end", HeifFile(Ftyp("heic"), kIinf, {}, {{2, 0, 0, {{0, 1000}}}}, item)},
        {"extent offset past the end",
         HeifFile(Ftyp("heic"), kIinf, {2, 8, 8, 0, 0, {}}, {{2, 0, 0, {{~0ull >> 1, 20}}}}, item)},
        {"base past the end", HeifFile(Ftyp("heic"), kIinf, {1, 4, 4, 8, 0, {}}, {{2, 0, ~0ull, {{0, 20}}}}, item)},
        {"no extent", HeifFile(Ftyp("heic"), kIinf, {}, {{2, 0, 0, {}}}, item)},
        {"iloc version 3", HeifFile(Ftyp("heic"), kIinf, {3, 4, 4, 0, 0, {}}, {{2, 0, 0, {{0, item.size()}}}}, item)},
        {"field size 2", HeifFile(Ftyp("heic"), kIinf, {0, 2, 4, 0, 0, {}}, {{2, 0, 0, {{0, item.size()}}}}, item)},
        {"item shorter than its count", HeifFile(Ftyp("heic"), kIinf, {}, {{2, 0, 0, {{0, 3}}}}, item)},
        {"meta cut short", good.substr(0, 60)},
        {"no meta", Cat({Ftyp("heic"), Box("mdat", item)})},
        {"box of size 4", Cat({Ftyp("heic"), Be32(4), "free", good.substr(Ftyp("heic").size())})},
        {"ftyp alone", Ftyp("heic")},
    };
    for (const Case& c : cases) {
        const auto found = Find(c.file);
        EXPECT_EQ(found.kind, ContainerKind::Heif) << c.name;
        EXPECT_EQ(found.route, Route::NoExif) << c.name;
    }
}

// Thousands of empty boxes before meta: the walk moves on by each box's
// 8 bytes and gives up after its budget, with no EXIF block.
TEST(HeifTest, ManyEmptyBoxesEndTheWalk) {
    std::string file = Ftyp("heic");
    for (int i = 0; i < 70000; ++i) file += Box("free", "");
    file += Box("meta", "");
    EXPECT_EQ(Find(file).route, Route::NoExif);
}

// iloc lists extents that take no byte of it, or one byte each: however
// many items and extents it claims, a walk takes a few steps per byte of
// the file, and finds the EXIF item where there is one.
TEST(HeifTest, WalkStepsStayInProportionToTheFile) {
    const std::string item = ExifItem(SmallTiff());
    struct Case {
        const char* name;
        std::string file;
        Route route;
    };
    const std::vector<Case> cases{
        {"a plain HEIC", PlainHeic(), Route::Tiff},
        {"items of 65,535 extents, no field of any size", HeifOfEmptyExtents(0, 0, 1000, 65535, item), Route::NoExif},
        {"items of 65,535 extents, then the EXIF item", HeifOfEmptyExtents(1, 4, 1000, 1, item), Route::Tiff},
        {"iloc 2, items of 65,535 extents, then the EXIF item", HeifOfEmptyExtents(2, 4, 1000, 1, item), Route::Tiff},
        {"the EXIF item's own 65,535 empty extents", HeifOfEmptyExtents(1, 4, 1, 65535, item), Route::NoExif},
        {"65,535 one-byte extents back and forth", HeifOfAlternatingExtents(item, 65535, 128 * 1024), Route::Tiff},
    };
    for (const Case& c : cases) {
        const std::uint64_t before = metadata::containers::WalkSteps();
        const auto found = Find(c.file);
        const std::uint64_t steps = metadata::containers::WalkSteps() - before;
        EXPECT_EQ(found.route, c.route) << c.name;
        if (c.route == Route::Tiff) {
            EXPECT_EQ(BlockBytes(c.file, found).substr(0, SmallTiff().size()), SmallTiff()) << c.name;
        }
        EXPECT_GT(steps, 0U) << c.name;
        EXPECT_LE(steps, 4 * c.file.size()) << c.name << ": " << steps << " steps for " << c.file.size() << " bytes";
    }
}

// The extents of an item may join the same bytes more than once, as long
// as the item they make is no larger than the file.
TEST(HeifTest, JoinedItemIsNoLargerThanTheFile) {
    const std::string item = ExifItem(SmallTiff());
    // Every extent is the item: the file's size does not depend on their count.
    const std::size_t fits = HeifOfEmptyExtents(1, 4, 1, 1, item).size() / item.size();
    for (const std::uint32_t extents : {2u, static_cast<std::uint32_t>(fits)}) {
        const auto found = Find(HeifOfEmptyExtents(1, 4, 1, extents, item));
        ASSERT_EQ(found.route, Route::Tiff) << extents;
        EXPECT_TRUE(found.block.held);
        std::string joined;
        for (std::uint32_t i = 0; i < extents; ++i) joined += item;
        EXPECT_EQ(found.block.bytes, joined.substr(10)) << extents;
    }
    EXPECT_EQ(Find(HeifOfEmptyExtents(1, 4, 1, static_cast<std::uint32_t>(fits) + 1, item)).route, Route::NoExif);
}

// iloc's items (here of version 2, with 32-bit counts) are examined up to
// one level's budget of boxes, 65,536, as iinf's entries are: an EXIF item
// listed after them is not looked for.
TEST(HeifTest, ItemsBeyondTheBudgetAreNotExamined) {
    const std::string item = ExifItem(SmallTiff());
    EXPECT_EQ(Find(HeifOfEmptyExtents(2, 4, 65536, 1, item)).route, Route::Tiff);
    EXPECT_EQ(Find(HeifOfEmptyExtents(2, 4, 65537, 1, item)).route, Route::NoExif);
}

// ---------------------------------------------------------------------------
// CR3

TEST(Cr3Test, Cmt1IsIfd0AndCmt2TheExifDirectory) {
    const std::string ifd0 = "MM\x00\x2A\x00\x00\x00\x08" + std::string(6, '1');
    const std::string exif = SmallTiff() + "22";
    const std::string file = Cr3(
        Cat({Box("CNCV", "CanonCR3_001/00.09.00/00.00.00"), Box("CMT1", ifd0), Box("CMT2", exif), Box("CMT3", "mn")}),
        Box("uuid", std::string(16, 'u') + "other"));
    const auto found = Find(file);
    EXPECT_EQ(found.kind, ContainerKind::CanonCr3);
    ASSERT_EQ(found.route, Route::CanonPair);
    EXPECT_EQ(BlockBytes(file, found), exif);
    ASSERT_TRUE(found.canonIfd0.has_value());
    EXPECT_EQ(file.substr(static_cast<std::size_t>(found.canonIfd0->offset),
                          static_cast<std::size_t>(found.canonIfd0->length)),
              ifd0);
}

TEST(Cr3Test, WithoutCmt2NoExif) {
    EXPECT_EQ(Find(Cr3(Box("CMT1", SmallTiff()))).route, Route::NoExif);
    EXPECT_EQ(Find(Cat({Ftyp("crx "), Box("moov", Box("uuid", std::string(16, 'u')))})).route, Route::NoExif);
    // CMT2 alone: the EXIF directory without IFD0.
    const auto alone = Find(Cr3(Box("CMT2", SmallTiff())));
    EXPECT_EQ(alone.route, Route::CanonPair);
    EXPECT_FALSE(alone.canonIfd0.has_value());
    // A CMT2 that does not fit in the uuid box.
    std::string cut = Cr3(Box("CMT2", SmallTiff()));
    EXPECT_EQ(Find(cut.substr(0, cut.size() - kPixels.size() - 130)).route, Route::NoExif);
}

}  // namespace
}  // namespace velmora::testing::containers
