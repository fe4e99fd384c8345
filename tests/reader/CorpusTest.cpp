// Real camera pictures (tests/fixtures, see LICENSE-corpus.md there): their
// whole records, the damaged ones, and every truncation of the small ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "ReaderSupport.h"
#include "TiffBuilder.h"
#include "metadata/ExifReader.h"
#include "metadata/MetadataRecord.h"

namespace velmora::testing {
namespace {

using metadata::Value;

// Goes through std::string explicitly, so the table does not depend on how Value would treat a
// bare character pointer.
Value T(const char* text) { return Value(std::string(text)); }
// The double parameter turns whole-number literals into doubles: N(350) and N(2.798) end up as the
// same kind of value.
Value N(double number) { return Value(number); }

struct Golden {
    std::string file;
    // Matched by position alone: values[i] is compared with the entry under RecordKeys()[i]. A
    // value left out or added shifts all that follow, so a new key needs its value at the same
    // place in every golden.
    std::vector<Value> values;  // the 34 entries in the record's order
};

// Values checked against exiftool's reading of the same files (make, model,
// texts, dates, rationals, codes); the shutter, aperture and maximum
// aperture follow the reader's own rules: 1 / 2^v and 1.4142^v of the APEX
// values, rounded to 5 and 3 decimals. A version stored in more than 4 bytes
// (its value field then holds an offset) reads as 0.
std::vector<Golden> Goldens() {
    // A field the picture lacks still takes its place, as an empty text or 0. As an example of the
    // rounding, an APEX aperture of 3 gives 1.4142^3 = 2.8283, which is kept as 2.828, a figure
    // the Olympus entry holds.
    return {
        {"33-type_error.jpg",
         {
          T("Canon PowerShot G9"), T("Canon"), T("GIMP 2.6.11"), T(""), T(""), T("2011:08:25 15:09:41"),
          T("2008:05:25 19:31:26"), T("2008:05:25 19:31:26"), N(350), N(350), T("Inch"), T("Top left"),
          N(2560), N(1600), N(8e-04), N(5), T(""), T("Multi-segment"), N(7.4), N(0), T(""), T(""), N(80), N(0),
          N(0), N(2.798), N(13745.704), N(13698.63), T("Inch"), T("One chip color area sensor"), N(5),
          T("sRGB"), N(0), N(0)}},
        {"36-memory_error.jpg",
         {
          T("EX-M2"), T("CASIO COMPUTER CO.,LTD."), T("1.01+R"), T(""), T(""), T("2002:04:21 00:30:33"),
          T("2002:04:21 00:30:33"), T("2002:04:21 00:30:33"), N(72), N(72), T("Inch"), T("Top left"), N(1600),
          N(1200), N(0.025), N(3.2), T("Program normal"), T("Multi-segment"), N(7.5), N(0), T(""), T(""), N(0),
          N(0), N(0), N(3.031), N(0), N(0), T(""), T(""), N(0.48), T("sRGB"), N(0), N(1)}},
        {"Canon_40D.jpg",
         {
          T("Canon EOS 40D"), T("Canon"), T("GIMP 2.4.5"), T(""), T(""), T("2008:07:31 10:38:11"),
          T("2008:05:30 15:56:01"), T("2008:05:30 15:56:01"), N(72), N(72), T("Inch"), T("Top left"), N(100),
          N(68), N(0.00602), N(7.025), T("Manual control"), T("Multi-segment"), N(135), N(0), T(""), T(""),
          N(100), N(0), N(0), N(0), N(4438.356), N(4445.969), T("Inch"), T(""), N(0), T("sRGB"), N(0), N(1)}},
        {"Canon_40D_photoshop_import.jpg",
         {
          T(""), T(""), T("GIMP 2.4.5"), T(""), T(""), T("2008:07:31 10:05:49"), T(""), T(""), N(300), N(300),
          T("Inch"), T("Top left"), N(100), N(77), N(0), N(0), T(""), T(""), N(0), N(0), T(""), T(""), N(0),
          N(0), N(0), N(0), N(0), N(0), T(""), T(""), N(0), T("sRGB"), N(0), N(0)}},
        {"Fujifilm_FinePix_E500.jpg",
         {
          T("FinePix E500"), T("FUJIFILM"), T("GIMP 2.4.5"), T(""), T(""), T("2008:07:31 16:49:10"),
          T("2006:08:17 09:24:48"), T("2006:08:17 09:24:48"), N(96), N(96), T("Inch"), T("Top left"), N(59),
          N(100), N(0.01269), N(2.928), T("Program normal"), T("Multi-segment"), N(4.7), N(0), T(""), T(""),
          N(100), N(4.78), N(0), N(2.928), N(4000), N(4000), T("Centimeter"), T("One chip color area sensor"),
          N(4), T("sRGB"), N(0), N(1)}},
        {"Nikon_D70.jpg",
         {
          T("NIKON D70"), T("NIKON CORPORATION"), T("GIMP 2.4.5"), T(""), T(""), T("2008:07:31 10:03:44"),
          T("2008:03:15 09:52:01"), T(""), N(240), N(240), T("Inch"), T("Top left"), N(100), N(66), N(0.005),
          N(8.999), T("Manual control"), T("Center weighted average"), N(100), N(0), T(""), T("No"), N(200),
          N(0), N(-1), N(3.138), N(0), N(0), T(""), T(""), N(0), T("sRGB"), N(0), N(0)}},
        {"Olympus_C8080WZ.jpg",
         {
          T("C8080WZ"), T("OLYMPUS CORPORATION"), T("GIMP 2.4.5"), T(""), T(""), T("2008:07:31 13:03:47"),
          T("2006:10:22 15:44:29"), T("2006:10:22 15:44:29"), N(72), N(72), T("Inch"), T("Top left"), N(100),
          N(72), N(0.00625), N(2.8), T("Program normal"), T("Multi-segment"), N(15.8), N(0), T(""), T(""),
          N(50), N(0), N(0), N(2.828), N(0), N(0), T(""), T(""), N(4), T("Uncalibrated"), N(2.1), N(1)}},
        {"nikon-e950.jpg",
         {
          T("E950"), T("NIKON"), T("v981-79"), T(""), T(""), T("2001:04:06 11:51:40"),
          T("2001:04:06 11:51:40"), T("2001:04:06 11:51:40"), N(300), N(300), T("Inch"), T("Top left"),
          N(1600), N(1200), N(0.01299), N(5.5), T("Program normal"), T("Multi-segment"), N(12.8), N(0), T(""),
          T("No"), N(80), N(0), N(0), N(2.462), N(0), N(0), T(""), T(""), N(4), T("sRGB"), N(2.1), N(1)}},
        {"no_exif.jpg",
         {
          T(""), T(""), T("Adobe Photoshop CC (Macintosh)"), T("CREDIT"), T(""), T("2014:09:22 10:56:35"),
          T(""), T(""), N(300), N(300), T("Inch"), T("Top left"), N(322), N(466), N(0), N(0), T(""), T(""),
          N(0), N(0), T(""), T(""), N(0), N(0), N(0), N(0), N(0), N(0), T(""), T(""), N(0), T("sRGB"), N(0),
          N(0)}},
    };
}

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter, so a
// failure shows the file's name and not a dump of the struct's bytes. It has to stay in Golden's
// namespace.
void PrintTo(const Golden& c, std::ostream* out) { *out << c.file; }

class CorpusTest : public ::testing::TestWithParam<Golden> {};

TEST_P(CorpusTest, WholeRecord) {
    const Golden& golden = GetParam();
    const auto record = ReadPath(Fixtures() / golden.file);
    // Has to be an ASSERT: the lines below look into the record, and an error message there would
    // make every comparison meaningless.
    ASSERT_EQ(ErrorOf(record), "");
    ASSERT_EQ(golden.values.size(), 34U);
    const auto& keys = metadata::RecordKeys();
    // Settles the size before the loop indexes the entries by key position. It also rules out an
    // additional entry after the known keys, which is where "Error" would stand.
    ASSERT_EQ(record->Entries().size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(record->Entries()[i].first, keys[i]);
        EXPECT_EQ(record->Entries()[i].second, golden.values[i])
            << keys[i] << ": " << metadata::ValueText(record->Entries()[i].second) << " instead of "
            << metadata::ValueText(golden.values[i]);
    }
    // The same bytes give the same record.
    EXPECT_EQ(Dump(ReadPath(Fixtures() / golden.file)), Dump(record));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CorpusTest, ::testing::ValuesIn(Goldens()),
                         [](const ::testing::TestParamInfo<Golden>& param) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, so "33-type_error.jpg" becomes "33_type_error_jpg". Names
                             // must also stay unique after the replacement: two files that differ
                             // only in punctuation would clash. The cast to unsigned char is
                             // needed because isalnum is undefined for negative values.
                             std::string name = param.param.file;
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                             return name;
                         });

// A picture that can be opened but has nothing to report still gets a record, with this message
// under "Error". The truncation test below relies on that when it reads the same file.
TEST(Corpus, TiffWithoutExifDirectory) {
    EXPECT_EQ(ErrorOf(ReadPath(Fixtures() / "Arbitro.tiff")), "File does not contain EXIF info");
}

TEST(Corpus, LicenceNoteTravelsWithTheFixtures) {
    EXPECT_TRUE(std::filesystem::is_regular_file(Fixtures() / "LICENSE-corpus.md"));
}

// Every read ends with a record: the 34 keys, and either no "Error" or one
// of the five messages.
::testing::AssertionResult EndsCleanly(const metadata::Record& record) {
    // Compared as whole strings, so a reader message that is reworded or added fails here until
    // this list follows. Static, because the truncation loops call this function once for each
    // length of each file.
    static const std::array<std::string, 5> messages = {
        "File wasn't found", "Can't get folder info", "Can't get alias file info", "File does not contain EXIF info",
        "Error reading EXIF info"};
    if (!record) return ::testing::AssertionFailure() << "no record";
    const auto& keys = metadata::RecordKeys();
    const auto& entries = record->Entries();
    // Only too few entries are refused at this point, to keep the indexing below in range. Whether
    // one more is allowed depends on "Error" and is decided after the keys are checked.
    if (entries.size() < keys.size()) return ::testing::AssertionFailure() << entries.size() << " entries";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (entries[i].first != keys[i]) return ::testing::AssertionFailure() << "key " << i << " is " << entries[i].first;
    }
    if (record->HasKey("Error")) {
        const std::string error = record->Text("Error");
        if (std::find(messages.begin(), messages.end(), error) == messages.end()) {
            return ::testing::AssertionFailure() << "message " << error;
        }
        // The message comes on top of the full set of keys and never in place of one: 34 + 1 = 35
        // entries with "Error", exactly 34 without.
        if (entries.size() != keys.size() + 1) return ::testing::AssertionFailure() << entries.size() << " entries";
    } else if (entries.size() != keys.size()) {
        return ::testing::AssertionFailure() << entries.size() << " entries";
    }
    return ::testing::AssertionSuccess();
}

// Checks only the shape of the result, so either outcome passes here; the values expected from
// these two files are in Goldens.
TEST(Corpus, DamagedFilesEndWithARecordOrAMessage) {
    for (const char* name : {"33-type_error.jpg", "36-memory_error.jpg"}) {
        EXPECT_TRUE(EndsCleanly(ReadPath(Fixtures() / name))) << name;
    }
}

// Drop the last byte, read, and again, down to nothing.
void TruncationLoop(const std::string& name, const std::string& bytes) {
    ScratchDir dir;
    const auto file = dir.Write(name, bytes);
    std::size_t successes = 0;
    // The size is unsigned, so the test compares first and decrements after: for 100 bytes n runs
    // from 100 down to 0 and the loop stops without wrapping round. Going downwards matters too,
    // as resize_file only cuts then; growing a file again would fill it with zeros.
    for (std::size_t n = bytes.size() + 1; n-- > 0;) {
        std::filesystem::resize_file(file, n);
        const auto record = ReadPath(file);
        // A failed ASSERT leaves only this helper. The calling test goes on with its next file,
        // which is why the message names the file and the length.
        ASSERT_TRUE(EndsCleanly(record)) << name << " cut to " << n;
        // Without this count, a reader that answered each length with an error would pass, since
        // EndsCleanly accepts errors as well.
        if (!record->HasKey("Error")) ++successes;
    }
    // The whole file, at least, was read.
    EXPECT_GT(successes, 0U) << name;
}

TEST(Truncation, RealPictures) {
    for (const char* name : {"Canon_40D.jpg", "Nikon_D70.jpg", "Fujifilm_FinePix_E500.jpg", "Olympus_C8080WZ.jpg"}) {
        TruncationLoop(name, ReadWhole(Fixtures() / name));
    }
    // Looped here and not through TruncationLoop, which wants at least one read without an error:
    // this file gives "File does not contain EXIF info" even when whole.
    const std::string tiff = ReadWhole(Fixtures() / "Arbitro.tiff");
    ScratchDir dir;
    const auto file = dir.Write("Arbitro.tiff", tiff);
    for (std::size_t n = tiff.size() + 1; n-- > 0;) {
        std::filesystem::resize_file(file, n);
        ASSERT_TRUE(EndsCleanly(ReadPath(file))) << n;
    }
}

TEST(Truncation, EveryRoute) {
    // One small TIFF serves all the routes below: inside Photoshop resources, in the two EPS
    // forms, as a file by itself, and in a resource fork. A difference between routes therefore
    // comes from the wrapping, not from the metadata.
    TiffBuilder b(false);
    b.Ifd0(b.Ascii(271, "Maker")).Ifd0(b.Ascii(272, "Model")).Ifd0(b.Ascii(305, "Software"));
    b.Exif(b.Rational(33434, 1, 60)).Exif(b.Rational(33437, 4, 1)).Exif(b.Ascii(36867, "2001:02:03 04:05:06"));
    const std::string tiff = b.Build();
    // The TIFF is put in resource 1058, behind a short resource 1005, so the reader has to step
    // over one resource to reach it and the cuts fall in both.
    const std::string resources = PhotoshopResource(1005, "", "ab") + PhotoshopResource(1058, "", tiff);
    TruncationLoop("doc.psd", Psd(resources));
    TruncationLoop("plain.eps", EpsText(resources, "\n"));
    TruncationLoop("dos.eps", DosEps(EpsText(resources, "\r\n")));
    TruncationLoop("tiff.tif", tiff);
    // The companion's bytes cut, the data fork left alone.
    const std::string fork = AppleDoubleWith(ResourceForkWith("8BIM", 1058, tiff));
    ScratchDir dir;
    const auto file = dir.Write("forked", "data");
    // The AppleDouble companion is found by its name, "._" before the name of the data file, so
    // the two names must change together.
    const auto companion = dir.Write("._forked", fork);
    std::size_t successes = 0;
    // TruncationLoop cuts the file it reads; here the companion is cut while the data file is the
    // one read, hence a loop of its own. The data file holds just the word "data", so a read
    // without an error must have got its metadata from the companion.
    for (std::size_t n = fork.size() + 1; n-- > 0;) {
        std::filesystem::resize_file(companion, n);
        const auto record = ReadPath(file);
        ASSERT_TRUE(EndsCleanly(record)) << n;
        if (!record->HasKey("Error")) ++successes;
    }
    EXPECT_GT(successes, 0U);
}

}  // namespace
}  // namespace velmora::testing
