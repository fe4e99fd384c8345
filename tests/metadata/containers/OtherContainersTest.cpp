// JPEG XL boxes, PNG and WebP chunks, the RAF header and the TIFF magics of
// ORF and RW2, on bytes built here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ContainerBuilder.h"
#include "WalkSupport.h"
#include "metadata/containers/ContainerExif.h"

#if VELMORA_TEST_BROTLI
#include <brotli/encode.h>
#endif

namespace velmora::testing::containers {
namespace {

using metadata::containers::ContainerKind;
using metadata::containers::Route;

// Builds small image files in memory and checks how Find classifies them. Each test nests boxes or
// chunks behind a format's signature, hands the bytes to Find and checks the container kind and
// the route. Where a block is found, BlockBytes turns it back into bytes to compare with what was
// put in. Many damaged files must still be recognised as their container and differ only in the
// route NoExif, so kind and route are checked apart.
const std::string kExifPrefix("Exif\0\0", 6);

// ---------------------------------------------------------------------------
// JPEG XL

const std::string kJxlSignature("\x00\x00\x00\x0C\x4A\x58\x4C\x20\x0D\x0A\x87\x0A", 12);
const std::string kCodestream = Box("jxlc", std::string("\xFF\x0A", 2) + std::string(30, 'c'));

// Puts the signature box and an ftyp box of brand "jxl " in front, so that a test supplies only
// the boxes that matter to it.
std::string Jxl(const std::string& boxes) {
    return Cat({kJxlSignature, Box("ftyp", Cat({"jxl ", Be32(0), "jxl "})), boxes});
}

TEST(JpegXlTest, ExifBoxBeforeOrAfterTheCodestream) {
    // With the codestream first, the walk has to step over the jxlc box by its size to reach the
    // Exif box.
    for (const bool before : {true, false}) {
        const std::string exif = Box("Exif", ExifItem(SmallTiff()));
        const std::string file = Jxl(before ? exif + kCodestream : kCodestream + exif);
        const auto found = Find(file);
        EXPECT_EQ(found.kind, ContainerKind::JpegXl);
        ASSERT_EQ(found.route, Route::Tiff);
        EXPECT_EQ(BlockBytes(file, found), SmallTiff());
    }
    // A skip count of 0: the TIFF header right after it.
    const std::string bare = Jxl(Box("Exif", Be32(0) + SmallTiff()));
    EXPECT_EQ(BlockBytes(bare, Find(bare)), SmallTiff());
}

TEST(JpegXlTest, NoExifBlock) {
    struct Case {
        const char* name;
        std::string file;
    };
    // A box of size 7 is smaller than its own 8-byte header, so the walk must stop there, although
    // a whole Exif box follows. A brob payload starts with the four-byte type of the box it wraps:
    // "Ex" is too short for that, and "xml " names a box without EXIF. The bare codestream has no
    // boxes at all, yet still counts as JPEG XL.
    const std::vector<Case> cases{
        {"codestream only", Jxl(kCodestream)},
        {"bare codestream", std::string("\xFF\x0A", 2) + std::string(50, 'c')},
        {"skip count past the box", Jxl(Box("Exif", Be32(60) + kExifPrefix + SmallTiff()))},
        {"no TIFF header behind the count", Jxl(Box("Exif", Be32(6) + "Exif\0\0XX*\0"))},
        {"Exif box past the end", Jxl(Be32(4000) + "Exif" + ExifItem(SmallTiff()))},
        {"box of size 7", Jxl(Be32(7) + "free" + Box("Exif", ExifItem(SmallTiff())))},
        {"brob too short for its type", Jxl(Box("brob", "Ex"))},
        {"brob of something else", Jxl(Box("brob", "xml " + std::string(10, 'z')))},
        {"brob with damaged Brotli data", Jxl(Box("brob", "Exif" + std::string(40, '\xFF')))},
    };
    for (const Case& c : cases) {
        const auto found = Find(c.file);
        EXPECT_EQ(found.kind, ContainerKind::JpegXl) << c.name;
        EXPECT_EQ(found.route, Route::NoExif) << c.name;
    }
}

#if VELMORA_TEST_BROTLI
std::string Compress(const std::string& bytes, int quality = BROTLI_DEFAULT_QUALITY) {
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
    // Carries the buffer's capacity into the encoder and the number of bytes written out of it.
    // Without the resize below, the unused tail would follow the stream as zero bytes.
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(quality,
                                      BROTLI_DEFAULT_WINDOW,
                                      BROTLI_MODE_GENERIC,
                                      bytes.size(),
                                      reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                      &size,
                                      reinterpret_cast<std::uint8_t*>(out.data())));
    out.resize(size);
    return out;
}

TEST(JpegXlTest, CompressedExifBox) {
    ASSERT_TRUE(metadata::containers::ReadsCompressedBoxes());
    const std::string tiff = SmallTiff() + std::string(3000, 'v');
    // The wrapped type "Exif" stays uncompressed; only the payload, skip count included, goes
    // through Brotli.
    const std::string file = Jxl(kCodestream + Box("brob", "Exif" + Compress(ExifItem(tiff))));
    const auto found = Find(file);
    ASSERT_EQ(found.route, Route::Tiff);
    // Unpacked bytes are no range of the file, so the block has to hold them itself.
    EXPECT_TRUE(found.block.held);
    EXPECT_EQ(found.block.bytes, tiff);
}

TEST(JpegXlTest, CompressedBoxesThatEndEarlyOrExpandWithoutEnd) {
    const std::string compressed = Compress(ExifItem(SmallTiff() + std::string(3000, 'v')));
    // Half a stream may already unpack to a TIFF header, but a stream that does not finish gives
    // no block.
    EXPECT_EQ(Find(Jxl(Box("brob", "Exif" + compressed.substr(0, compressed.size() / 2)))).route, Route::NoExif);
    // 17 MiB of zeros behind the skip count: more than any EXIF block.
    const std::string bomb = Compress(ExifItem(SmallTiff() + std::string(std::size_t{17} << 20, '\0')), 1);
    // Makes sure the box itself is small: under 100,000 bytes that unpack to more than 17,825,792,
    // at least 178 times as many. The refusal below then concerns the unpacked size.
    ASSERT_LT(bomb.size(), 100000u);
    EXPECT_EQ(Find(Jxl(Box("brob", "Exif" + bomb))).route, Route::NoExif);
}
#else
// Keeps the test's name in builds without Brotli, where it shows as skipped. It fails if the
// library reads brob boxes while the tests were built without them.
TEST(JpegXlTest, CompressedExifBox) {
    ASSERT_FALSE(metadata::containers::ReadsCompressedBoxes());
    GTEST_SKIP() << "built without libbrotli: JPEG XL brob boxes are not read";
}
#endif

// ---------------------------------------------------------------------------
// PNG

const std::string kPngSignature("\x89PNG\r\n\x1A\n", 8);

// The length counts the data alone, not the type or the CRC: 13 bytes of IHDR data make a chunk of
// 25. The CRC is written as 0, so these tests rely on the finder not checking it.
std::string Chunk(std::string_view type, const std::string& data) {
    return Cat({Be32(static_cast<std::uint32_t>(data.size())), type, data, Be32(0)});
}
const std::string kIhdr = Chunk("IHDR", std::string(13, '\1'));
const std::string kIdat = Chunk("IDAT", std::string(20, 'i'));
const std::string kIend = Chunk("IEND", "");

TEST(PngTest, ExifChunkAnywhereBeforeIend) {
    struct Case {
        const char* name;
        std::string chunks;
    };
    const std::vector<Case> cases{
        {"before IDAT", Cat({kIhdr, Chunk("eXIf", SmallTiff()), kIdat, kIend})},
        {"after IDAT", Cat({kIhdr, kIdat, Chunk("tEXt", "Comment\0hi"), Chunk("eXIf", SmallTiff()), kIend})},
        {"with Exif 00 00 first", Cat({kIhdr, Chunk("eXIf", kExifPrefix + SmallTiff()), kIdat, kIend})},
    };
    for (const Case& c : cases) {
        const std::string file = kPngSignature + c.chunks;
        const auto found = Find(file);
        EXPECT_EQ(found.kind, ContainerKind::Png) << c.name;
        ASSERT_EQ(found.route, Route::Tiff) << c.name;
        // In the prefixed case this holds only if the block starts six bytes into the chunk's
        // data.
        EXPECT_EQ(BlockBytes(file, found), SmallTiff()) << c.name;
    }
}

TEST(PngTest, NoExifChunk) {
    // Four of these files do contain SmallTiff, so a search for a TIFF header in place of a chunk
    // walk would fail here. The length 0x80000000 is one more than the largest that PNG allows.
    const std::vector<std::string> files{
        Cat({kIhdr, kIdat, kIend}),
        Cat({kIhdr, kIdat, kIend, Chunk("eXIf", SmallTiff())}),  // after IEND
        Cat({kIhdr, Chunk("zTXt", "Raw profile type exif\0\0" + std::string(20, 'h')), kIend}),
        Cat({kIhdr, Chunk("exif", SmallTiff()), kIend}),                       // chunk types keep their case
        Cat({kIhdr, Be32(100) + "eXIf" + SmallTiff()}),                        // chunk past the end
        Cat({kIhdr, Be32(0x80000000u) + "IDAT", Chunk("eXIf", SmallTiff())}),  // length over PNG's limit
    };
    for (const std::string& chunks : files) {
        const auto found = Find(kPngSignature + chunks);
        EXPECT_EQ(found.kind, ContainerKind::Png);
        EXPECT_EQ(found.route, Route::NoExif);
    }
}

// ---------------------------------------------------------------------------
// WebP

const std::string kVp8x = RiffChunk("VP8X", std::string(10, '\0'));
// The size field says 21, but the next chunk starts 22 bytes after the data begins.
const std::string kVp8 = RiffChunk("VP8 ", std::string(21, 'v'));  // odd: padded

TEST(WebPTest, ExifChunkAfterPaddedChunks) {
    for (const std::string& exif : {SmallTiff(), kExifPrefix + SmallTiff(), SmallTiff() + "x"}) {
        const std::string file = WebP(Cat({kVp8x, kVp8, RiffChunk("EXIF", exif), RiffChunk("XMP ", "<x/>")}));
        const auto found = Find(file);
        EXPECT_EQ(found.kind, ContainerKind::WebP);
        ASSERT_EQ(found.route, Route::Tiff);
        // The third payload has one byte after the TIFF data, which the block may keep, so only
        // the leading bytes are compared.
        EXPECT_EQ(BlockBytes(file, found).substr(0, SmallTiff().size()), SmallTiff());
    }
}

// WebP's second argument shifts the RIFF size away from the true one. In the chunk of size
// 0xFFFFFFF0, the data starts at byte 38 (12 + 18 + 8); a 32-bit sum of the two would wrap to 22,
// back inside the file, and hide the overrun.
TEST(WebPTest, TheRiffSizeBoundsTheWalk) {
    const std::string exif = RiffChunk("EXIF", SmallTiff());
    // The RIFF size ends before the EXIF chunk: it is not looked at.
    EXPECT_EQ(Find(WebP(Cat({kVp8x, kVp8, exif}), -static_cast<std::int64_t>(exif.size()))).route, Route::NoExif);
    // The RIFF size ends inside the EXIF chunk: it does not fit.
    EXPECT_EQ(Find(WebP(Cat({kVp8x, kVp8, exif}), -3)).route, Route::NoExif);
    // A RIFF size past the end of the file: the file's end bounds the walk.
    const std::string longer = WebP(Cat({kVp8x, exif}), 1000);
    EXPECT_EQ(BlockBytes(longer, Find(longer)), SmallTiff());
    // A chunk whose size runs past the end.
    EXPECT_EQ(Find(WebP(Cat({kVp8x, "VP8 " + Le32(0xFFFFFFF0u), exif}))).route, Route::NoExif);
    EXPECT_EQ(Find(WebP(Cat({kVp8x, kVp8}))).route, Route::NoExif);
}

// ---------------------------------------------------------------------------
// RAF, ORF, RW2

TEST(FujiRafTest, TheEmbeddedJpegIsSearched) {
    const std::string jpeg = "\xFF\xD8\xFF\xE1" + std::string(30, 'j');
    // The JPEG starts at 108, after a 104-byte header and "pad.", and ends at 142. The "cfa"
    // behind it shows that the length is respected.
    const std::string file = Raf(104 + 4, static_cast<std::uint32_t>(jpeg.size()), "pad." + jpeg + "cfa");
    const auto found = Find(file);
    EXPECT_EQ(found.kind, ContainerKind::FujiRaf);
    // The block is the whole embedded JPEG; its EXIF data is still to be searched for.
    ASSERT_EQ(found.route, Route::JpegSearch);
    EXPECT_EQ(BlockBytes(file, found), jpeg);
    // A JPEG that does not lie whole in the file, or has no bytes.
    EXPECT_EQ(Find(Raf(104, 1000, "pad." + jpeg)).route, Route::NoExif);
    EXPECT_EQ(Find(Raf(0xFFFFFFF0u, 0xFFFFFFF0u, jpeg)).route, Route::NoExif);
    // An empty range at 104 does lie inside the file, so bounds alone would not refuse it.
    EXPECT_EQ(Find(Raf(104, 0, "pad." + jpeg)).route, Route::NoExif);
    // The file ends after 20 bytes, before any offset or length of the JPEG.
    EXPECT_EQ(Find(std::string("FUJIFILMCCD-RAW 0201")).route, Route::NoExif);
}

TEST(RawTiffTest, OlympusAndPanasonicMagicsReadFromByteZero) {
    // "IIU\0" needs its length of 4, or the string would stop before the NUL.
    for (const std::string& magic :
         {std::string("IIRO"), std::string("MMOR"), std::string("IIRS"), std::string("IIU\0", 4)}) {
        // The same offset bytes follow each magic. Read as big-endian after "MMOR" they point far
        // past these 10 bytes, so the route depends on the magic and not on the directory.
        const std::string file = magic + std::string("\x08\0\0\0\0\0", 6);
        const auto found = Find(file);
        EXPECT_EQ(found.kind, ContainerKind::RawTiff) << magic;
        ASSERT_EQ(found.route, Route::Tiff);
        // TIFF offsets count from the header, so the block must be the whole file from its first
        // byte.
        EXPECT_EQ(found.block.offset, 0);
        EXPECT_EQ(found.block.length, static_cast<std::int64_t>(file.size()));
    }
    // A plain TIFF and a JPEG are no container.
    EXPECT_EQ(Find(SmallTiff()).kind, ContainerKind::None);
    // Four bytes, and then none, are fewer than the longer signatures need; a short read must end
    // as no match.
    EXPECT_EQ(Find("\xFF\xD8\xFF\xE1").kind, ContainerKind::None);
    EXPECT_EQ(Find("").kind, ContainerKind::None);
}

}  // namespace
}  // namespace velmora::testing::containers
