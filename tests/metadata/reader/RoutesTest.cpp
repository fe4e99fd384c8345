// Every way to the TIFF structure: JPEG and TIFF (header searched in the
// first 65,536 bytes), Photoshop documents (resource 1058), EPS files with a
// Photoshop block (plain, LF or CRLF lines, and with the DOS EPS header),
// and an EXIF resource in the resource fork (the AppleDouble "._NAME").
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ReaderSupport.h"
#include "ForkBuilder.h"
#include "PictureBuilders.h"
#include "TiffBuilder.h"
#include "metadata/ReadExif.h"

namespace velmora::testing {
namespace {

// The structure every route carries, in either byte order.
std::string Structure(bool little, std::string_view model = "Route Camera") {
    // Fields are made by the same builder that collects them, so entries and values share one byte
    // order.
    TiffBuilder b(little);
    b.Ifd0(b.Ascii(271, "Maker")).Ifd0(b.Ascii(272, model)).Ifd0(b.Rational(282, 300, 1));
    // The fractions are chosen to give short decimals: 1/500 is 0.002 and 56/10 is 5.6, the
    // numbers ExpectStructureRead compares with. Change the two functions together.
    b.Exif(b.Rational(33434, 1, 500)).Exif(b.Rational(33437, 56, 10)).Exif(b.Short(34855, 400));
    b.Exif(b.Short(37385, 1)).Exif(b.Rational(37386, 50, 1));
    return b.Build();
}

// Returns void because ASSERT_EQ needs that. A failed assertion leaves this helper but not the
// test that called it. The doubles are compared exactly, so the reader has to deliver the very
// double the literal stands for.
void ExpectStructureRead(const metadata::ReadResult& record, std::string_view model = "Route Camera") {
    ASSERT_EQ(ErrorOf(record), "");
    EXPECT_EQ(record.values.manufacturer, "Maker");
    EXPECT_EQ(record.values.model, model);
    EXPECT_EQ(record.values.horizontalResolution, 300);
    EXPECT_EQ(record.values.shutterSpeed, 0.002);
    EXPECT_EQ(record.values.aperture, 5.6);
    EXPECT_EQ(record.values.isoRating, 400);
    EXPECT_EQ(record.values.flash, "Yes");
    EXPECT_EQ(record.values.focalLength, 50);
}

// The record before 1058 makes the walk step over 16 data bytes before it meets the structure.
std::string PsdWithExif(const std::string& tiff) {
    return Psd(PhotoshopResource(1005, "", std::string(16, '\1')) + PhotoshopResource(1058, "", tiff));
}

// The same two records as in PsdWithExif, here as hex text with the given line end, so a result
// that differs between the two routes points at the EPS part.
std::string EpsWithExif(const std::string& tiff, std::string_view eol) {
    return EpsText(PhotoshopResource(1005, "", std::string(16, '\1')) + PhotoshopResource(1058, "", tiff), eol);
}

struct Route {
    std::string name;
    // The name the file gets in the scratch folder; several routes share one, which works because
    // each test has a folder of its own.
    std::string fileName;
    // Takes the finished TIFF bytes and returns the whole file around them. It must leave the
    // structure's bytes as they are, since the offsets inside count from the structure's own
    // start.
    std::function<std::string(const std::string& tiff)> wrap;
};

// Combined with both byte orders the 11 routes make 22 tests, and all of them expect the same
// values from ExpectStructureRead.
std::vector<Route> Routes() {
    return {
        {"Jpeg", "photo.jpg", [](const std::string& t) { return Jpeg(t); }},
        {"Tiff", "photo.tif", [](const std::string& t) { return t; }},
        {"TiffHeaderAfterOtherBytes",
         "photo.jpg",
         [](const std::string& t) {
             // Puts 4 + 4092 = 4096 bytes right behind the two-byte start marker, which moves the
             // TIFF header back by as much but leaves it well inside the 65,536 bytes searched.
             // The length 4 is given because the marker bytes include a NUL.
             return Jpeg(t).insert(2, std::string("\xFF\xE2\x10\x00", 4) + std::string(4092, 'z'));
         }},
        {"Photoshop", "photo.psd", [](const std::string& t) { return PsdWithExif(t); }},
        {"PhotoshopWithColourModeData",
         "photo.psd",
         [](const std::string& t) { return Psd(PhotoshopResource(1058, "Exif data", t), std::string(768, '\x55')); }},
        {"EpsLf", "photo.eps", [](const std::string& t) { return EpsWithExif(t, "\n"); }},
        {"EpsCrLf", "photo.eps", [](const std::string& t) { return EpsWithExif(t, "\r\n"); }},
        {"EpsCr", "photo.eps", [](const std::string& t) { return EpsWithExif(t, "\r"); }},
        {"EpsLowerCaseHex",
         "photo.eps",
         [](const std::string& t) { return EpsText(PhotoshopResource(1058, "", t), "\n", true); }},
        {"DosEpsCrLf", "photo.eps", [](const std::string& t) { return DosEps(EpsWithExif(t, "\r\n")); }},
        {"DosEpsLf", "photo.eps", [](const std::string& t) { return DosEps(EpsWithExif(t, "\n"), 100); }},
    };
}

void PrintTo(const Route& c, std::ostream* out) { *out << c.name; }

// The bool is the byte order: true builds the structure little-endian, false big-endian.
class RouteTest : public ::testing::TestWithParam<std::tuple<Route, bool>> {};

TEST_P(RouteTest, ReadsTheStructure) {
    const auto& [route, little] = GetParam();
    // The folder has to live until the read is done, so it is a named local and not part of the
    // expression below.
    ScratchDir dir;
    ExpectStructureRead(ReadPath(dir.Write(route.fileName, route.wrap(Structure(little)))));
}

INSTANTIATE_TEST_SUITE_P(EveryRoute,
                         RouteTest,
                         ::testing::Combine(::testing::ValuesIn(Routes()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<Route, bool>>& param) {
                             // Without the suffix the two byte orders of a route would share a
                             // name, which GoogleTest refuses.
                             return std::get<0>(param.param).name + (std::get<1>(param.param) ? "_II" : "_MM");
                         });

// --- the resource fork ------------------------------------------------------

TEST(ReaderResourceFork, ExifResourceInTheCompanionIsRead) {
    // The text in the data file has no signature to find, so the values can have come from nowhere
    // but the companion, in both byte orders.
    for (const bool little : {true, false}) {
        ScratchDir dir;
        // The data fork holds nothing the reader knows.
        const auto file = dir.Write("picture", "just some bytes, no picture at all");
        dir.Write("._picture", BuildAppleDouble({{2, BuildFork({{"8BIM", 1058, Structure(little)}}).bytes}}));
        ExpectStructureRead(ReadPath(file));
    }
}

TEST(ReaderResourceFork, ByteOrderMarkComparedWithoutRegardToCase) {
    // A block taken from a resource is read from its first byte, whatever
    // it holds: "ii" is little-endian like "II".
    std::string tiff = Structure(true);
    // Two bytes are replaced by two, and the rest stays little-endian. Taken as big-endian, the
    // numbers behind the mark would come out byte-swapped and the directories would not be found.
    tiff.replace(0, 2, "ii");
    ScratchDir dir;
    const auto file = dir.Write("lower", "data");
    dir.Write("._lower", BuildAppleDouble({{2, BuildFork({{"8BIM", 1058, tiff}}).bytes}}));
    ExpectStructureRead(ReadPath(file));
}

// Both places hold a complete structure, and the model text tells which was read. The byte orders
// differ too, so the order has to be taken from the block that is really used.
TEST(ReaderResourceFork, ForkWinsOverTheFilesOwnExif) {
    ScratchDir dir;
    const auto file = dir.Write("photo.jpg", Jpeg(Structure(true, "From the data")));
    const std::string fork = BuildFork({{"8BIM", 1058, Structure(false, "From the fork")}}).bytes;
    dir.Write("._photo.jpg", BuildAppleDouble({{9, FinderInfoBytes("JPEG", "8BIM", 0)}, {2, fork}}));
    ExpectStructureRead(ReadPath(file), "From the fork");
}

// The companion exists and holds a readable structure, but under 1059. The reader has to go on to
// the data file instead of reporting that there is no EXIF data.
TEST(ReaderResourceFork, ForkWithoutResource1058LeavesTheDataRoute) {
    ScratchDir dir;
    const auto file = dir.Write("photo.jpg", Jpeg(Structure(true, "From the data")));
    const std::string fork = BuildFork({{"8BIM", 1059, Structure(false, "Not this one")}}).bytes;
    dir.Write("._photo.jpg", BuildAppleDouble({{2, fork}}));
    ExpectStructureRead(ReadPath(file), "From the data");
}

TEST(ReaderResourceFork, NoScratchFileIsWritten) {
    // Blocks from resources are read from memory: the temporary folder
    // stays as it was.
    ScratchDir tmp;
    // The inputs get a folder of their own; written into the watched one, they would make the
    // final check for emptiness fail.
    ScratchDir dir;
    const auto eps = dir.Write("photo.eps", EpsWithExif(Structure(true), "\n"));
    const auto plain = dir.Write("plain", "nothing");
    dir.Write("._plain", BuildAppleDouble({{2, BuildFork({{"8BIM", 1058, Structure(false)}}).bytes}}));
    const char* saved = std::getenv("TMPDIR");
    // The value is copied before the variable is changed, because the pointer from getenv may no
    // longer be valid after setenv.
    const std::string savedValue = saved != nullptr ? saved : "";
    ::setenv("TMPDIR", tmp.Path().c_str(), 1);
    // Shows that the library really looks in the watched folder now. If it used another one, the
    // emptiness check at the end would pass without proving anything.
    ASSERT_EQ(std::filesystem::temp_directory_path(), tmp.Path());
    const auto fromEps = ReadPath(eps);
    const auto fromFork = ReadPath(plain);
    // A null pointer means the variable was not set at all, which is put back by removing it and
    // not by setting an empty value. The results are checked after this, so a failing check cannot
    // skip the restoring.
    if (saved != nullptr) {
        ::setenv("TMPDIR", savedValue.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    ExpectStructureRead(fromEps);
    ExpectStructureRead(fromFork);
    EXPECT_TRUE(std::filesystem::is_empty(tmp.Path()));
}

// --- the header search ------------------------------------------------------

TEST(ReaderHeaderSearch, FirstSignatureWins) {
    // A little-endian structure whose thumbnail holds a big-endian mark: the
    // real header comes first and is the one read; and the other way round.
    for (const bool little : {true, false}) {
        // A reader that searched the window for one byte order first and then for the other would
        // take the decoy in one of the two passes; the earliest position has to win.
        TiffBuilder b(little);
        b.Ifd0(b.Ascii(271, "Real")).Exif(b.Short(34855, 123));
        TiffBuilder decoy(!little);
        decoy.Ifd0(b.Ascii(271, "Decoy")).Exif(decoy.Short(34855, 999));
        // The decoy is a complete structure with its own values, so reading it by mistake would
        // succeed and show up as "Decoy" and 999 rather than as an error.
        b.Trailer(decoy.Build());
        ScratchDir dir;
        const auto record = ReadPath(dir.Write("mark.jpg", Jpeg(b.Build())));
        ASSERT_EQ(ErrorOf(record), "");
        EXPECT_EQ(record.values.manufacturer, "Real") << little;
        EXPECT_EQ(record.values.isoRating, 123) << little;
    }
}

TEST(ReaderHeaderSearch, HeaderBeyondTheFirst65536BytesIsNotFound) {
    const std::string tiff = Structure(true);
    // With a filler of 65536 - 4 - 30 = 65502 the mark starts at byte 65532 and takes the bytes up
    // to 65535, the last in the window. One more filler byte moves its fourth byte to 65536, just
    // outside.
    const auto padded = [&](std::size_t filler) {
        // Starts from a fresh picture on each call, so the fillers of the two calls do not add up.
        std::string jpeg = Jpeg(tiff);
        // Filler segment before the EXIF one.
        jpeg.insert(2, std::string(filler, 'z'));
        return jpeg;
    };
    ScratchDir dir;
    // The JPEG head before the mark: SOI (2) + APP0 (18) + APP1 head (10).
    const std::size_t head = 30;
    // The mark's four bytes end exactly at byte 65,536: found.
    ExpectStructureRead(ReadPath(dir.Write("inside.jpg", padded(65536 - 4 - head))));
    // One byte later it is no longer whole inside the window.
    EXPECT_EQ(ErrorOf(ReadPath(dir.Write("outside.jpg", padded(65536 - 3 - head)))), "File does not contain EXIF info");
}

TEST(ReaderHeaderSearch, NoSignatureInAJpeg) {
    ScratchDir dir;
    std::string jpeg = Jpeg(Structure(true));
    // Same length in and out, so the other bytes keep their places and the mark alone is spoilt.
    // If "II*" were not in the picture, replace would throw and not pass unnoticed.
    jpeg.replace(jpeg.find("II*"), 2, "JJ");
    EXPECT_EQ(ErrorOf(ReadPath(dir.Write("nomark.jpg", jpeg))), "File does not contain EXIF info");
}

// --- files of the right kind without EXIF data ------------------------------

struct NoExifCase {
    // Serves as the name of the test and, through PrintTo, as the text shown for a failing case.
    std::string name;
    std::string fileName;
    // The complete file as written to disk; it may be empty.
    std::string bytes;
};

std::vector<NoExifCase> NoExifCases() {
    // A valid structure, placed where the reader must not take it from: in a PNG, a GIF, behind
    // plain text and behind a broken resource record. These cases show that the header search is
    // not run on just any file.
    const std::string tiff = Structure(false);
    return {
        {"PhotoshopWithoutResource1058",
         "a.psd",
         Psd(PhotoshopResource(1005, "", "abcd") + PhotoshopResource(1036, "x", "12345"))},
        {"PhotoshopBrokenBlockBefore1058",
         "b.psd",
         Psd(PhotoshopResource(1005, "", "abcd") + "XXXX" + PhotoshopResource(1058, "", tiff))},
        {"EpsWithoutPhotoshopBlock", "c.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 1 1\n%%EOF\n"},
        {"EpsBlockWithout1058", "d.eps", EpsText(PhotoshopResource(1005, "", "abcd"), "\n")},
        {"DosEpsWithoutBlock", "e.eps", DosEps("%!PS-Adobe-3.0 EPSF-3.0\r\n%%EOF\r\n")},
        {"Png", "f.png", std::string("\x89PNG\r\n\x1A\n", 8) + tiff},
        {"UnknownKind", "g.dat", "Some text in front of " + tiff},
        {"Gif", "h.gif", "GIF89a" + tiff},
        {"Empty", "i.jpg", ""},
        {"TiffWithoutExifPointer",
         "j.tif",
         TiffBuilder(true).WithoutExifPointer().Ifd0(TiffBuilder(true).Ascii(271, "M")).Build()},
    };
}

void PrintTo(const NoExifCase& c, std::ostream* out) { *out << c.name; }

class NoExifTest : public ::testing::TestWithParam<NoExifCase> {};

// One error text covers the ten cases, from an empty file to a TIFF without the EXIF pointer.
TEST_P(NoExifTest, SaysSo) {
    ScratchDir dir;
    const auto record = ReadPath(dir.Write(GetParam().fileName, GetParam().bytes));
    EXPECT_EQ(ErrorOf(record), "File does not contain EXIF info");
    // Compares with a default record, so an error must not leave half-read values behind.
    EXPECT_EQ(record.values, metadata::ExifRecord{});
}

INSTANTIATE_TEST_SUITE_P(Files,
                         NoExifTest,
                         ::testing::ValuesIn(NoExifCases()),
                         [](const ::testing::TestParamInfo<NoExifCase>& param) { return param.param.name; });

}  // namespace
}  // namespace velmora::testing
