// The whole read of the containers' pictures: the record of each container
// fixture is the record of the JPEG it was made from, and the routes decide
// as they should against resource forks, type codes and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../reader/ReaderSupport.h"
#include "ForkBuilder.h"
#include "PictureBuilders.h"
#include "TiffBuilder.h"
#include "ContainerBuilder.h"
#include "metadata/containers/ContainerExif.h"

namespace velmora::testing::containers {
namespace {

using velmora::testing::ScratchDir;

// The record without the entries that tell two cameras apart.
std::string DumpWithout(const metadata::ReadResult& record, const std::vector<std::string>& keys) {
    std::string out;
    for (const auto& [key, value] : PrintedValues(record)) {
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
        out += std::string(key) + "=" + Describe(value) + "\n";
    }
    return out;
}

TEST(ContainerReadTest, EachFixtureGivesItsJpegsRecord) {
    struct Case {
        const char* container;
        const char* jpeg;
        std::vector<std::string> differing;  // the camera that exiftool named instead
    };
    const std::vector<Case> cases{
        {"canon-40d.heic", "Canon_40D.jpg", {}},
        {"nikon-d70.avif", "Nikon_D70.jpg", {}},
        {"canon-40d.webp", "Canon_40D.jpg", {}},
        {"canon-40d.png", "Canon_40D.jpg", {}},
        {"nikon-d70-exifbox.jxl", "Nikon_D70.jpg", {}},
        {"nikon-d70-brob.jxl", "Nikon_D70.jpg", {}},
        {"canon-40d.cr3", "Canon_40D.jpg", {}},
        {"fujifilm-e500.raf", "Fujifilm_FinePix_E500.jpg", {}},
        {"olympus-c8080wz.orf", "Olympus_C8080WZ.jpg", {}},
        {"panasonic-g9.rw2", "Canon_40D.jpg", {"Model", "Manufacturer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.container);
        const auto jpeg = ReadPath(Fixtures() / c.jpeg);
        ASSERT_EQ(ErrorOf(jpeg), "");
        const std::string expected = DumpWithout(jpeg, c.differing);
        const auto record = ReadPath(Fixtures() / c.container);
        if (std::string(c.container) == "nikon-d70-brob.jxl" && !metadata::containers::ReadsCompressedBoxes()) {
            EXPECT_EQ(ErrorOf(record), metadata::Message(metadata::ReadError::NoExif));
            continue;
        }
        ASSERT_EQ(ErrorOf(record), "");
        EXPECT_EQ(DumpWithout(record, c.differing), expected);
    }
    const auto rw2 = ReadPath(Fixtures() / "panasonic-g9.rw2");
    EXPECT_EQ(rw2.values.model, "DC-G9");
    EXPECT_EQ(rw2.values.manufacturer, "Panasonic");
}

// A HEIC's record holds the values of its EXIF item (those that exiftool
// reads from the picture).
TEST(ContainerReadTest, HeicGivesTheValuesOfItsExifItem) {
    const auto record = ReadPath(Fixtures() / "IMG_5195.HEIC");
    ASSERT_EQ(ErrorOf(record), "");
    EXPECT_EQ(record.values.manufacturer, "Apple");
    EXPECT_EQ(record.values.model, "iPhone 11 Pro Max");
    EXPECT_EQ(record.values.software, "14.4.2");
    EXPECT_EQ(record.values.dateTimeOriginal, "2021:04:11 15:47:53");
    EXPECT_DOUBLE_EQ(record.values.isoRating, 32);
    EXPECT_DOUBLE_EQ(record.values.aperture, 1.8);
    EXPECT_DOUBLE_EQ(record.values.shutterSpeed, 0.00256);  // 1/391
    EXPECT_DOUBLE_EQ(record.values.focalLength, 4.25);
    EXPECT_DOUBLE_EQ(record.values.width, 4032);
    EXPECT_DOUBLE_EQ(record.values.height, 3024);
}

const std::string kIinf2 = Iinf(0, 2, Cat({Infe(2, 1, "hvc1"), Infe(2, 2, "Exif")}));

TiffBuilder Camera(std::string_view model, std::uint16_t iso, bool little = true) {
    TiffBuilder tiff(little);
    tiff.Ifd0(tiff.Ascii(272, model)).Exif(tiff.Short(34855, iso));
    return tiff;
}

// The file's bytes decide before its name and its own type code; an EXIF
// resource in the resource fork still wins over everything.
TEST(ContainerReadTest, SignatureBeforeTypeCodeForkFirst) {
    ScratchDir d;
    const std::string webp = WebP(RiffChunk("EXIF", Camera("WebP camera", 400).Build()));
    d.Write("picture.jpg", webp);
    d.Write("._picture.jpg", BuildAppleDouble({{9, FinderInfoBytes("JPEG", "8BIM", 0)}, {2, ""}}));
    const auto typed = ReadPath(d.Path() / "picture.jpg");
    ASSERT_EQ(ErrorOf(typed), "");
    EXPECT_EQ(typed.values.model, "WebP camera");

    d.Write("forked.webp", webp);
    const std::string fork = BuildFork({{"8BIM", 1058, Camera("Fork camera", 800).Build()}}).bytes;
    d.Write("._forked.webp", BuildAppleDouble({{2, fork}}));
    const auto forked = ReadPath(d.Path() / "forked.webp");
    ASSERT_EQ(ErrorOf(forked), "");
    EXPECT_EQ(forked.values.model, "Fork camera");

    // An ORF whose name says TGA.
    std::string orf = Camera("E-M1", 200).Build();
    orf[2] = 'R';
    orf[3] = 'O';
    const auto named = ReadPath(d.Write("olympus.tga", orf));
    ASSERT_EQ(ErrorOf(named), "");
    EXPECT_EQ(named.values.model, "E-M1");
    EXPECT_DOUBLE_EQ(named.values.isoRating, 200);
}

// Containers that hold no EXIF block: the reader's message for a file
// without EXIF data.
TEST(ContainerReadTest, ContainersWithoutExif) {
    ScratchDir d;
    const std::string tiff = Camera("X", 100).Build();
    const std::vector<std::pair<const char*, std::string>> files{
        {"no-item.heic", HeifFile(Ftyp("heic"), Iinf(0, 1, Infe(2, 1, "hvc1")), {}, {{1, 0, 0, {{0, 4}}}}, kPixels)},
        {"bad-skip.heic",
         HeifFile(
             Ftyp("heic"), Iinf(0, 1, Infe(2, 2, "Exif")), {}, {{2, 0, 0, {{0, tiff.size() + 4}}}}, Be32(2) + tiff)},
        {"no-cmt2.cr3", Cr3(Box("CMT1", tiff))},
        {"codestream.jxl", std::string("\xFF\x0A", 2) + std::string(40, 'c')},
        {"text-only.png",
         Cat({std::string("\x89PNG\r\n\x1A\n", 8),
              Be32(4),
              "tEXt",
              std::string("a\0bc", 4),
              Be32(0),
              Be32(0),
              "IEND",
              Be32(0)})},
        {"raf-cut.raf", std::string("FUJIFILMCCD-RAW 0201FF383501")},
    };
    for (const auto& [name, bytes] : files) {
        EXPECT_EQ(ErrorOf(ReadPath(d.Write(name, bytes))), metadata::Message(metadata::ReadError::NoExif)) << name;
    }
}

// CR3: IFD0 comes from CMT1 (whose own EXIF pointer is not followed), the
// EXIF directory from CMT2, each with its byte order.
TEST(ContainerReadTest, Cr3Ifd0FromCmt1AndExifDirectoryFromCmt2) {
    ScratchDir d;
    TiffBuilder cmt1(false);
    cmt1.Ifd0(cmt1.Ascii(271, "Canon")).Ifd0(cmt1.Ascii(272, "Canon EOS R6")).Exif(cmt1.Short(34855, 999));
    TiffBuilder cmt2(true);
    cmt2.WithoutExifPointer().Ifd0(cmt2.Rational(33437, 28, 10)).Ifd0(cmt2.Short(34855, 1600));
    const auto both = ReadPath(d.Write("r6.cr3", Cr3(Cat({Box("CMT1", cmt1.Build()), Box("CMT2", cmt2.Build())}))));
    ASSERT_EQ(ErrorOf(both), "");
    EXPECT_EQ(both.values.model, "Canon EOS R6");
    EXPECT_EQ(both.values.manufacturer, "Canon");
    EXPECT_DOUBLE_EQ(both.values.isoRating, 1600);
    EXPECT_DOUBLE_EQ(both.values.aperture, 2.8);

    const auto exifOnly = ReadPath(d.Write("exif-only.cr3", Cr3(Box("CMT2", cmt2.Build()))));
    ASSERT_EQ(ErrorOf(exifOnly), "");
    EXPECT_EQ(exifOnly.values.model, "");
    EXPECT_DOUBLE_EQ(exifOnly.values.isoRating, 1600);
}

// RAF: the TIFF header is searched for in the embedded JPEG's bytes only.
TEST(ContainerReadTest, RafSearchesItsJpegOnly) {
    ScratchDir d;
    const std::string jpeg = Jpeg(Camera("FinePix X", 250).Build());
    const auto read = ReadPath(d.Write("x.raf", Raf(104, static_cast<std::uint32_t>(jpeg.size()), jpeg)));
    ASSERT_EQ(ErrorOf(read), "");
    EXPECT_EQ(read.values.model, "FinePix X");
    // A JPEG of 20 bytes: the TIFF header after them is not looked at.
    EXPECT_EQ(ErrorOf(ReadPath(d.Write("short.raf", Raf(104, 20, jpeg)))),
              metadata::Message(metadata::ReadError::NoExif));
}

// An EXIF item in two extents (held in memory) reads as the same item in one.
TEST(ContainerReadTest, HeifItemInPieces) {
    ScratchDir d;
    const std::string item = ExifItem(Camera("Phone", 64, false).Build());
    const std::string iinf = Iinf(0, 1, Infe(2, 2, "Exif"));
    const std::size_t half = item.size() / 2;
    const auto whole =
        ReadPath(d.Write("whole.heic", HeifFile(Ftyp("heic"), iinf, {}, {{2, 0, 0, {{0, item.size()}}}}, item)));
    const auto pieces = ReadPath(d.Write("pieces.heic",
                                         HeifFile(Ftyp("mif1", {"heic"}),
                                                  iinf,
                                                  {},
                                                  {{2, 0, 0, {{item.size() - half, half}, {0, item.size() - half}}}},
                                                  item.substr(half) + item.substr(0, half))));
    ASSERT_EQ(ErrorOf(whole), "");
    EXPECT_EQ(whole.values.model, "Phone");
    EXPECT_EQ(Dump(pieces), Dump(whole));
}

// Read calls and bytes read by this process so far (Linux), or none.
std::optional<std::pair<long long, long long>> ProcessReads() {
#if defined(_WIN32)
    // Under Wine the file is there, but it counts Wine's own reads too.
    return std::nullopt;
#endif
    std::ifstream in("/proc/self/io");
    std::string key;
    long long value = 0;
    long long calls = -1;
    long long bytes = -1;
    while (in >> key >> value) {
        if (key == "syscr:") calls = value;
        if (key == "rchar:") bytes = value;
    }
    if (calls < 0 || bytes < 0) return std::nullopt;
    return std::make_pair(calls, bytes);
}

// A read of the picture, with the read calls and bytes it cost (Linux; the
// counts include the read of /proc/self/io itself), or none.
struct CountedRead {
    metadata::ReadResult record;
    long long calls = 0;
    long long bytes = 0;
};
std::optional<CountedRead> ReadCounted(const std::filesystem::path& path) {
    const auto before = ProcessReads();
    if (!before) return std::nullopt;
    CountedRead read{ReadPath(path)};
    const auto after = ProcessReads();
    if (!after) return std::nullopt;
    read.calls = after->first - before->first;
    read.bytes = after->second - before->second;
    return read;
}

// A HEIC of 8 MiB whose EXIF item lies after the picture's data is read by
// its boxes and its item: a few reads, never the whole file.
TEST(ContainerReadTest, LargeHeicReadByItsBoxesAndItem) {
    ScratchDir d;
    const std::string item = ExifItem(Camera("Phone", 50).Build());
    const std::string pixels(std::size_t{8} << 20, 'p');
    const auto path = d.Write("large.heic",
                              HeifFile(Ftyp("heic", {"mif1"}),
                                       kIinf2,
                                       {},
                                       {{1, 0, 0, {{0, pixels.size()}}}, {2, 0, 0, {{pixels.size(), item.size()}}}},
                                       pixels + item));
    const auto read = ReadCounted(path);
    if (!read) GTEST_SKIP() << "this system does not count a process's reads";
    ASSERT_EQ(ErrorOf(read->record), "");
    EXPECT_EQ(read->record.values.model, "Phone");
    EXPECT_LE(read->calls, 10);
    EXPECT_LT(read->bytes, 512 * 1024);
}

// The EXIF item in one-byte extents: 65,535 that jump between the start of
// mdat and the end of the file, 128 KiB apart, or 8,192 that move forward
// 128 bytes apart. Each is read in one pass over the bytes that its extents
// cover, not with a read of the stream's window at each extent.
TEST(ContainerReadTest, HeifItemsOfManyExtentsReadTheFileOnce) {
    const std::string item = ExifItem(Camera("Phone", 50).Build());
    struct Case {
        const char* name;
        std::string file;
    };
    const std::vector<Case> cases{
        {"back and forth", HeifOfAlternatingExtents(item, 65535, 128 * 1024)},
        {"forward", HeifOfSpacedExtents(item, 8192, 128)},
    };
    ScratchDir d;
    for (const Case& c : cases) {
        const auto read = ReadCounted(d.Write("extents.heic", c.file));
        if (!read) GTEST_SKIP() << "this system does not count a process's reads";
        ASSERT_EQ(ErrorOf(read->record), "") << c.name;
        EXPECT_EQ(read->record.values.model, "Phone") << c.name;
        const auto fileBytes = static_cast<long long>(c.file.size());
        EXPECT_LE(read->bytes, 4 * fileBytes) << c.name << ": bytes read from a file of " << fileBytes;
        EXPECT_LE(read->calls, 200) << c.name << ": read calls";
    }
}

}  // namespace
}  // namespace velmora::testing::containers
