// Real camera pictures (tests/fixtures, see LICENSE-corpus.md there): the
// damaged ones, and every truncation of the small ones. Their whole records
// are the golden records beside them, which the tool tests compare.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "ReaderSupport.h"
#include "ForkBuilder.h"
#include "PictureBuilders.h"
#include "TiffBuilder.h"
#include "metadata/ReadExif.h"
#include "metadata/MetadataRecord.h"

namespace velmora::testing {
namespace {

TEST(RealPictureRead, TiffWithoutAnExifDirectoryHasNoExifInfo) {
    EXPECT_EQ(ErrorOf(ReadPath(Fixtures() / "Arbitro.tiff")), "File does not contain EXIF info");
}

TEST(RealPictureRead, LicenceNoteTravelsWithTheFixtures) {
    EXPECT_TRUE(std::filesystem::is_regular_file(Fixtures() / "LICENSE-corpus.md"));
}

// Every read ends with a record, or with one of the five errors and no
// values at all.
::testing::AssertionResult EndsCleanly(const metadata::ReadResult& read) {
    if (!read.error) return ::testing::AssertionSuccess();
    if (metadata::Message(*read.error).empty()) {
        return ::testing::AssertionFailure() << "error " << static_cast<int>(*read.error);
    }
    if (read.values != metadata::ExifRecord{}) return ::testing::AssertionFailure() << "values beside the error";
    return ::testing::AssertionSuccess();
}

TEST(RealPictureRead, DamagedFilesEndWithARecordOrAMessage) {
    for (const char* name : {"33-type_error.jpg", "36-memory_error.jpg"}) {
        EXPECT_TRUE(EndsCleanly(ReadPath(Fixtures() / name))) << name;
    }
}

// Drop the last byte, read, and again, down to nothing.
void TruncationLoop(const std::string& name, const std::string& bytes) {
    ScratchDir dir;
    const auto file = dir.Write(name, bytes);
    std::size_t successes = 0;
    for (std::size_t n = bytes.size() + 1; n-- > 0;) {
        std::filesystem::resize_file(file, n);
        const auto record = ReadPath(file);
        ASSERT_TRUE(EndsCleanly(record)) << name << " cut to " << n;
        if (!record.Failed()) ++successes;
    }
    // The whole file, at least, was read.
    EXPECT_GT(successes, 0U) << name;
}

TEST(Truncation, RealPictures) {
    for (const char* name : {"Canon_40D.jpg", "Nikon_D70.jpg", "Fujifilm_FinePix_E500.jpg", "Olympus_C8080WZ.jpg"}) {
        TruncationLoop(name, ReadWhole(Fixtures() / name));
    }
    const std::string tiff = ReadWhole(Fixtures() / "Arbitro.tiff");
    ScratchDir dir;
    const auto file = dir.Write("Arbitro.tiff", tiff);
    for (std::size_t n = tiff.size() + 1; n-- > 0;) {
        std::filesystem::resize_file(file, n);
        ASSERT_TRUE(EndsCleanly(ReadPath(file))) << n;
    }
}

TEST(Truncation, EveryRoute) {
    TiffBuilder b(false);
    b.Ifd0(b.Ascii(271, "Maker")).Ifd0(b.Ascii(272, "Model")).Ifd0(b.Ascii(305, "Software"));
    b.Exif(b.Rational(33434, 1, 60)).Exif(b.Rational(33437, 4, 1)).Exif(b.Ascii(36867, "2001:02:03 04:05:06"));
    const std::string tiff = b.Build();
    const std::string resources = PhotoshopResource(1005, "", "ab") + PhotoshopResource(1058, "", tiff);
    TruncationLoop("doc.psd", Psd(resources));
    TruncationLoop("plain.eps", EpsText(resources, "\n"));
    TruncationLoop("dos.eps", DosEps(EpsText(resources, "\r\n")));
    TruncationLoop("tiff.tif", tiff);
    // The companion's bytes cut, the data fork left alone.
    const std::string fork = BuildAppleDouble({{2, BuildFork({{"8BIM", 1058, tiff}}).bytes}});
    ScratchDir dir;
    const auto file = dir.Write("forked", "data");
    const auto companion = dir.Write("._forked", fork);
    std::size_t successes = 0;
    for (std::size_t n = fork.size() + 1; n-- > 0;) {
        std::filesystem::resize_file(companion, n);
        const auto record = ReadPath(file);
        ASSERT_TRUE(EndsCleanly(record)) << n;
        if (!record.Failed()) ++successes;
    }
    EXPECT_GT(successes, 0U);
}

}  // namespace
}  // namespace velmora::testing
