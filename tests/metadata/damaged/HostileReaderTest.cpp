// Crafted hostile pictures through the whole read, each with its record or
// its message; pictures damaged at random places, and an EPS block of empty
// records, each of which ends with a record or a message.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "HostileSupport.h"
#include "HostileCases.h"
#include "metadata/ReadExif.h"
#include "metadata/FileRef.h"
#include "metadata/PhotoshopResources.h"

namespace velmora::hostile {
namespace {

class HostileReadTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileReadTest, EndsWithItsRecordOrMessage) {
    const HostileCase& c = GetParam();
    Scratch scratch;
    const std::vector<File> files = c.build();
    for (const File& f : files) scratch.Write(f.name, f.bytes);
    const metadata::FileRef picture(scratch.Path() / files.front().name);
    ExpectRecord(metadata::ReadExif(picture), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Crafted,
                         HostileReadTest,
                         ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<HostileCase>& param) { return param.param.name; });

TEST(Hostile, MutatedPicturesEndCleanly) {
    // Bytes of a good picture changed at pseudo-random places.
    TiffBuilder b(true);
    b.Ifd0(b.Ascii(271, "Maker"))
        .Ifd0(b.Ascii(272, "Model"))
        .Ifd0(b.Ascii(305, "Software"))
        .Ifd0(b.Rational(282, 72, 1));
    b.Exif(b.Rational(33434, 1, 60))
        .Exif(b.Rational(37377, 6, 1))
        .Exif(b.Rational(37378, 5, 1))
        .Exif(b.Short(34855, 100));
    b.Exif(b.Ascii(36867, "2001:02:03 04:05:06")).Exif(b.Long(40962, 640)).Exif(b.Short(41495, 2));
    const std::string good = Jpeg(b.Build());
    Scratch dir;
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
        ASSERT_TRUE(EndsWithARecordOrAMessage(record, {metadata::ReadError::NoExif})) << round;
    }
}

TEST(Hostile, EpsWalkOverRecordsOfNothing) {
    // 50,000 digits of empty records: the walk moves on and ends.
    std::string hex;
    while (hex.size() < 50000) hex += "3842494D03ED000000000000";
    EXPECT_EQ(metadata::ExifFromResourceBlockHex(hex), "");
    EXPECT_EQ(metadata::ExifFromResourceBlockHex(hex + "3842494D042200000000000161"), "a");
}

}  // namespace
}  // namespace velmora::hostile
