// Files made to hurt a reader: offsets and counts that point anywhere,
// directories that point into themselves, and directories big enough that a
// careless walk would never end. Each read must end with a record or one of
// the five messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ReaderSupport.h"
#include "TiffBuilder.h"
#include "metadata/ExifReader.h"
#include "metadata/PhotoshopResources.h"

namespace velmora::testing {
namespace {

constexpr std::uint32_t kMaxEntries = 65535;

// A little-endian TIFF whose IFD0 holds `entries` (each 12 bytes, already
// encoded), followed by `tail`.
std::string TiffWithIfd0(const std::vector<std::string>& entries, const std::string& tail = {}) {
    ByteWriter w(true);
    w.Raw("II").U16(42).U32(8).U16(static_cast<std::uint32_t>(entries.size()));
    for (const std::string& e : entries) w.Raw(e);
    w.U32(0).Raw(tail);
    return w.Take();
}

std::string Entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t field) {
    ByteWriter w(true);
    w.U16(tag).U16(type).U32(count).U32(field);
    return w.Take();
}

std::uint32_t EndOfIfd0(std::size_t entries) { return static_cast<std::uint32_t>(8 + 2 + 12 * entries + 4); }

TEST(Hostile, ManyExifPointersIntoABigDirectoryEnd) {
    // 65,535 pointers, each to its own place in a run of FF bytes: every
    // place reads as a directory of 65,535 unknown entries.
    const std::uint32_t region = EndOfIfd0(kMaxEntries);
    std::vector<std::string> entries;
    for (std::uint32_t k = 0; k < kMaxEntries; ++k) entries.push_back(Entry(kExifPointer, kLong, 1, region + 2 * k));
    const std::string tiff = TiffWithIfd0(entries, std::string(2 * kMaxEntries + 12 * kMaxEntries + 16, '\xFF'));
    ScratchDir dir;
    const auto record = ReadPath(dir.Write("pointers.tif", tiff));
    EXPECT_EQ(ErrorOf(record), "");
}

TEST(Hostile, RepeatedPointerToTheSameDirectory) {
    // The EXIF directory has 65,535 entries, the last one ISO; IFD0 points
    // at it 65,535 times. The directory is read, and the read ends.
    const std::uint32_t exifAt = EndOfIfd0(kMaxEntries);
    std::vector<std::string> entries(kMaxEntries, Entry(kExifPointer, kLong, 1, exifAt));
    ByteWriter exif(true);
    exif.U16(kMaxEntries);
    for (std::uint32_t k = 0; k + 1 < kMaxEntries; ++k) exif.Raw(Entry(0x1234, kShort, 1, 0));
    exif.Raw(Entry(34855, kShort, 1, 640)).U32(0);
    ScratchDir dir;
    const auto record = ReadPath(dir.Write("repeat.tif", TiffWithIfd0(entries, exif.Take())));
    ASSERT_EQ(ErrorOf(record), "");
    EXPECT_EQ(record->Number("ISO Rating"), 640);
}

TEST(Hostile, ManyHugeTextsEnd) {
    // 65,535 Software entries, each claiming 4 GiB from offset 8.
    std::vector<std::string> entries(kMaxEntries - 1, Entry(305, kAscii, 0xFFFFFFFF, 8));
    entries.push_back(Entry(kExifPointer, kLong, 1, 0));
    const std::string tiff = TiffWithIfd0(entries);
    ScratchDir dir;
    const auto record = ReadPath(dir.Write("texts.tif", tiff));
    ASSERT_EQ(ErrorOf(record), "");
    // The text is what the file holds from offset 8 on, less its closing NULs.
    const std::string expected = tiff.substr(8, tiff.find_last_not_of('\0') + 1 - 8);
    EXPECT_EQ(record->Text("Software"), expected);
}

TEST(Hostile, DirectoryPointingAtItself) {
    TiffBuilder b(false);
    b.WithoutExifPointer().Ifd0(b.Ascii(271, "Loop")).Ifd0(b.Field(kExifPointer, kLong, 1, 8)).Ifd0(b.Short(274, 3));
    ScratchDir dir;
    const auto record = ReadPath(dir.Write("self.tif", b.Build()));
    ASSERT_EQ(ErrorOf(record), "");
    EXPECT_EQ(record->Text("Manufacturer"), "Loop");
    EXPECT_EQ(record->Text("Orientation"), "Bottom right");
}

TEST(Hostile, OffsetsPastTheEndReadAsNothing) {
    TiffBuilder b(true);
    const std::uint32_t far = 0xFFFFFFF0;
    b.Ifd0(b.Field(271, kAscii, 50, far)).Ifd0(b.Field(282, kRational, 1, far)).Ifd0(b.Field(305, kAscii, 0xFFFFFFFF, far));
    b.Exif(b.Field(33434, kRational, 1, far)).Exif(b.Field(37377, kSRational, 1, far)).Exif(b.Field(37378, kRational, 1, far));
    b.Exif(b.Field(36867, kAscii, 20, far)).Exif(b.Short(34855, 200));
    ScratchDir dir;
    const auto record = ReadPath(dir.Write("far.jpg", Jpeg(b.Build())));
    ASSERT_EQ(ErrorOf(record), "");
    EXPECT_EQ(record->Text("Manufacturer"), "");
    EXPECT_EQ(record->Text("Software"), "");
    EXPECT_EQ(record->Number("Horizontal Resolution"), 0);
    // A missing rational reads 0/0: no shutter, no aperture from APEX values.
    EXPECT_EQ(record->Number("Shutter Speed"), 0);
    EXPECT_EQ(record->Number("Aperture"), 0);
    EXPECT_EQ(record->Number("ISO Rating"), 200);
}

TEST(Hostile, ExifPointerPastTheEnd) {
    TiffBuilder b(true);
    b.WithoutExifPointer().Ifd0(b.Ascii(272, "Far")).Ifd0(b.Field(kExifPointer, kLong, 1, 0xFFFFFFFF));
    ScratchDir dir;
    const auto record = ReadPath(dir.Write("farexif.tif", b.Build()));
    ASSERT_EQ(ErrorOf(record), "");
    EXPECT_EQ(record->Text("Model"), "Far");
}

TEST(Hostile, Ifd0PastTheEnd) {
    ByteWriter w(false);
    w.Raw("MM").U16(42).U32(0xFFFFFFFF);
    ScratchDir dir;
    EXPECT_EQ(ErrorOf(ReadPath(dir.Write("noifd.tif", w.Take()))), "File does not contain EXIF info");
}

TEST(Hostile, EntryCountBeyondTheData) {
    // The count says 65,535 but the data stop after two entries and a half.
    std::string tiff = TiffWithIfd0({Entry(kExifPointer, kLong, 1, 0), Entry(274, kShort, 1, 6)});
    tiff[8] = '\xFF';
    tiff[9] = '\xFF';
    tiff += Entry(296, kShort, 1, 2).substr(0, 7);
    ScratchDir dir;
    const auto record = ReadPath(dir.Write("count.tif", tiff));
    ASSERT_EQ(ErrorOf(record), "");
    EXPECT_EQ(record->Text("Orientation"), "Right top");
}

TEST(Hostile, MutatedPicturesEndCleanly) {
    // Bytes of a good picture changed at pseudo-random places.
    TiffBuilder b(true);
    b.Ifd0(b.Ascii(271, "Maker")).Ifd0(b.Ascii(272, "Model")).Ifd0(b.Ascii(305, "Software")).Ifd0(b.Rational(282, 72, 1));
    b.Exif(b.Rational(33434, 1, 60)).Exif(b.Rational(37377, 6, 1)).Exif(b.Rational(37378, 5, 1)).Exif(b.Short(34855, 100));
    b.Exif(b.Ascii(36867, "2001:02:03 04:05:06")).Exif(b.Long(40962, 640)).Exif(b.Short(41495, 2));
    const std::string good = Jpeg(b.Build());
    ScratchDir dir;
    const auto file = dir.Write("mutant.jpg", good);
    std::uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1103515245U + 12345U;
        return state >> 8;
    };
    for (int round = 0; round < 1500; ++round) {
        std::string bytes = good;
        const int changes = 1 + static_cast<int>(next() % 4);
        for (int c = 0; c < changes; ++c) {
            const std::size_t at = 20 + next() % (bytes.size() - 20);
            bytes[at] = static_cast<char>(static_cast<unsigned char>(next() & 0xFF));
        }
        const auto record = ReadPath(dir.Write("mutant.jpg", bytes));
        ASSERT_TRUE(record);
        ASSERT_GE(record->Entries().size(), 34U) << round;
        const std::string error = ErrorOf(record);
        ASSERT_TRUE(error.empty() || error == "File does not contain EXIF info") << round << ": " << error;
    }
}

TEST(Hostile, EpsWalkOverRecordsOfNothing) {
    // 50,000 digits of empty records: the walk moves on and ends.
    std::string hex;
    while (hex.size() < 50000) hex += "3842494D03ED000000000000";
    EXPECT_EQ(metadata::EPSGetEXIF(hex), "");
    EXPECT_EQ(metadata::EPSGetEXIF(hex + "3842494D042200000000000161"), "a");
}

}  // namespace
}  // namespace velmora::testing
