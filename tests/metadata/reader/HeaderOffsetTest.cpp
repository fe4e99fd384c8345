// Finding the TIFF header in a stream, and reading a rational.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Bytes.h"
#include "PictureBuilders.h"
#include "metadata/BinaryStream.h"
#include "metadata/ReadExif.h"

namespace velmora::testing {
namespace {

using metadata::BinaryStream;
using metadata::FindTiffHeader;
using metadata::ReadRational;

// The length is given because both signatures hold a zero byte: built from the bare literal,
// "MM\0*" would shrink to two bytes and "II*\0" to three.
const std::string kBig("MM\0*", 4);
const std::string kLittle("II*\0", 4);

struct SearchCase {
    std::string name;
    std::string type;
    std::string bytes;
    std::optional<std::int64_t> expected;  // offset from the start
    // Looked at only when a header is expected; for the other cases the value has no effect.
    bool littleAfter;                      // the stream's byte order when found
};

// The long cases put signatures across multiples of 4096 and at the end of the searched window.
// With 65532 bytes in front, the four signature bytes end at 65536 and are found; one byte more in
// front and they end at 65537, which gives nothing. Where both signatures occur, the earlier one
// wins, even with 20,000 bytes between them. OtherType, EpsType and EmptyType start with a good
// signature, so there it is the type alone that rules out a match.
std::vector<SearchCase> SearchCases() {
    return {
        {"BigAtStart", "TIFF", kBig + "rest", 0, false},
        {"LittleAtStart", "TIFF", kLittle + "rest", 0, true},
        {"LittleInJpeg", "JPEG", std::string("\xFF\xD8\xFF\xE1..Exif\0\0", 12) + kLittle, 12, true},
        {"LittleBeforeBig", "JPEG", "abc" + kLittle + "0123456789" + kBig, 3, true},
        {"BigBeforeLittle", "JPEG", "abcdef" + kBig + kLittle, 6, false},
        {"TypeInLowerCase", "jpeg", "ab" + kBig, 2, false},
        {"NoSignature", "JPEG", std::string("MM\0+II+\0MM*\0", 12), std::nullopt, false},
        {"LittleAcrossAPieceBoundary", "TIFF", std::string(4094, 'x') + kLittle + kBig, 4094, true},
        {"BigAcrossAPieceBoundary", "JPEG", std::string(8190, 'x') + kBig + kLittle, 8190, false},
        {"LittleFarBeforeBig", "JPEG", std::string(100, 'x') + kLittle + std::string(20000, 'y') + kBig, 100, true},
        {"BigFarBeforeLittle", "JPEG", std::string(5000, 'x') + kBig + std::string(20000, 'y') + kLittle, 5000, false},
        {"SignatureEndsAtTheWindowsEnd", "TIFF", std::string(65532, 'x') + kLittle, 65532, true},
        {"SignatureCutByTheWindow", "TIFF", std::string(65533, 'x') + kLittle, std::nullopt, false},
        {"OtherType", "PNG ", kLittle, std::nullopt, false},
        {"EpsType", "EPSF", kLittle, std::nullopt, false},
        {"EmptyType", "", kBig, std::nullopt, false},
        {"Empty", "JPEG", "", std::nullopt, false},
    };
}

void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.name; }

class HeaderSearchTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(HeaderSearchTest, FindsTheFirstSignature) {
    const SearchCase& c = GetParam();
    auto stream = BinaryStream::FromBytes(c.bytes);
    // Starts the stream in the opposite byte order to the one expected, so the check below passes
    // only if the search itself set the order.
    stream->SetByteOrder((!c.littleAfter) ? metadata::ByteOrder::LittleEndian : metadata::ByteOrder::BigEndian);
    EXPECT_EQ(FindTiffHeader(*stream, c.type), c.expected);
    if (c.expected) {
        EXPECT_EQ(stream->Order() == metadata::ByteOrder::LittleEndian, c.littleAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(Signatures,
                         HeaderSearchTest,
                         ::testing::ValuesIn(SearchCases()),
                         [](const ::testing::TestParamInfo<SearchCase>& param) { return param.param.name; });

// --- Photoshop documents ----------------------------------------------------

TEST(PhotoshopHeader, FirstDataByteOfResource1058) {
    const std::string exif = kBig + "EXIFDATA";
    // 26-byte header, 4-byte colour-mode length, 4-byte section length; the
    // first record: 4 + 2 + 2 (empty name, padded) + 4 + 6 (padded 5),
    // then the second: 4 + 2 + 2 + 4, its data.
    const std::string psd = Psd(PhotoshopResource(1005, "", "12345") + PhotoshopResource(1058, "", exif));
    auto stream = BinaryStream::FromBytes(psd);
    // Adds up to 34 + 18 + 12 = 64. The two records differ in length because the five data bytes
    // of the first are padded to six.
    const std::int64_t expected = 26 + 4 + 4 + (4 + 2 + 2 + 4 + 6) + (4 + 2 + 2 + 4);
    EXPECT_EQ(FindTiffHeader(*stream, "8BPS"), expected);
    // Checks the sum against the document's own bytes, so a slip in the arithmetic cannot agree
    // with the same slip in the reader.
    EXPECT_EQ(psd.substr(static_cast<std::size_t>(expected), exif.size()), exif);
}

TEST(PhotoshopHeader, NamesAndColourModeDataAreSteppedOver) {
    const std::string exif = kLittle + "DATA";
    // Empty, odd, even and longest names: with its length byte and padding to an even size, a name
    // takes 2, 2, 4 and 256 bytes. Both records carry the name, so it is stepped over once in
    // front of each one's data.
    for (const std::string& name : {std::string(), std::string("a"), std::string("ab"), std::string(255, 'n')}) {
        for (const std::size_t colour : {std::size_t{0}, std::size_t{3}, std::size_t{768}}) {
            const std::string psd = Psd(PhotoshopResource(1000, name, "xyz") + PhotoshopResource(1058, name, exif),
                                        std::string(colour, '\x42'));
            auto stream = BinaryStream::FromBytes(psd);
            const std::optional<std::int64_t> at = FindTiffHeader(*stream, "8BPS");
            // Stops before the optional is dereferenced below, which would be undefined if no
            // header was found.
            ASSERT_TRUE(at) << name.size() << " " << colour;
            EXPECT_EQ(psd.substr(static_cast<std::size_t>(*at), exif.size()), exif) << name.size() << " " << colour;
        }
    }
}

TEST(PhotoshopHeader, SignatureComparedWithoutRegardToCase) {
    std::string resources = PhotoshopResource(1005, "", "1234") + PhotoshopResource(1058, "", kBig);
    // Same length as before, so the offsets stay put. Only the first record changes: a comparison
    // that minded case would end the walk there and never reach 1058.
    resources.replace(0, 4, "8bim");
    auto stream = BinaryStream::FromBytes(Psd(resources));
    EXPECT_EQ(FindTiffHeader(*stream, "8BPS"), 26 + 4 + 4 + 16 + 12);
}

TEST(PhotoshopHeader, ManyBlocksBefore1058) {
    std::string resources;
    // Each empty record takes 4 + 2 + 2 + 4 = 12 bytes, 1,200,000 in all. That is far beyond the
    // 65536-byte window of the plain signature search, so this walk must not share that limit.
    for (int i = 0; i < 100000; ++i) resources += PhotoshopResource(1000, "", "");
    const std::size_t before = resources.size();
    resources += PhotoshopResource(1058, "", kBig);
    auto stream = BinaryStream::FromBytes(Psd(resources));
    EXPECT_EQ(FindTiffHeader(*stream, "8BPS"), static_cast<std::int64_t>(26 + 4 + 4 + before + 12));
}

TEST(PhotoshopHeader, BlockWithoutSignatureEndsTheWalk) {
    // The four stray bytes stand where the next record should begin. The walk does not look
    // further for a signature, so the valid 1058 record right behind them stays unfound.
    const std::string resources = PhotoshopResource(1005, "", "1234") + "8BIX" + PhotoshopResource(1058, "", kBig);
    auto stream = BinaryStream::FromBytes(Psd(resources));
    EXPECT_EQ(FindTiffHeader(*stream, "8BPS"), std::nullopt);
}

TEST(PhotoshopHeader, SizesPointingAnywhereEnd) {
    // A huge data size jumps past the end; a truncated document runs out.
    ByteWriter w(false);
    // The 1058 record follows directly, so it would be reached if the size were ignored. Rounding
    // 0xFFFFFFFF up to even in 32 bits would wrap to 0 and land there too.
    w.Raw("8BIM").U16(1005).U16(0).U32(0xFFFFFFFF).Raw(PhotoshopResource(1058, "", kBig));
    const std::string psd = Psd(w.Take());
    auto stream = BinaryStream::FromBytes(psd);
    EXPECT_EQ(FindTiffHeader(*stream, "8BPS"), std::nullopt);
    // The cuts fall in the 26-byte header, in the two length fields up to byte 34, and in the
    // first bytes of the first record.
    for (std::size_t n = 0; n < 40; ++n) {
        auto cut = BinaryStream::FromBytes(psd.substr(0, n));
        EXPECT_EQ(FindTiffHeader(*cut, "8BPS"), std::nullopt) << n;
    }
}

// --- ReadRational ----------------------------------------------------------

struct RationalCase {
    std::int32_t numerator;
    std::int32_t denominator;
    double expected;
};

// Combine crosses the nine value pairs with both byte orders, which gives 18 tests.
class RationalTest : public ::testing::TestWithParam<std::tuple<RationalCase, bool>> {};

TEST_P(RationalTest, DividesWhenTheDenominatorIsPositive) {
    const auto& [c, little] = GetParam();
    ByteWriter w(little);
    // The bytes around the pair reveal a read from the wrong place: the pair starts at 2, and
    // after its eight bytes the position must be 10.
    w.Raw("xx").I32(c.numerator).I32(c.denominator).Raw("yy");
    auto stream = BinaryStream::FromBytes(w.Take());
    stream->SetByteOrder((little) ? metadata::ByteOrder::LittleEndian : metadata::ByteOrder::BigEndian);
    stream->SetPosition(2);
    // An exact comparison is meant: the expected values are doubles too, and one such as
    // 1073741823.5 would not survive a detour through float.
    EXPECT_EQ(ReadRational(*stream), c.expected);
    EXPECT_EQ(stream->Position(), 10);
}

// A zero or negative denominator gives 0, even for -5/-1, whose quotient would be 5. A negative
// numerator is divided as usual, and the smallest and largest 32-bit values guard the sign and the
// range.
INSTANTIATE_TEST_SUITE_P(
    Values,
    RationalTest,
    ::testing::Combine(::testing::Values(RationalCase{1, 250, 1.0 / 250},
                                         RationalCase{-1, 3, -1.0 / 3},
                                         RationalCase{28, 10, 2.8},
                                         RationalCase{0, 1, 0},
                                         RationalCase{5, 0, 0},
                                         RationalCase{5, -1, 0},
                                         RationalCase{-5, -1, 0},
                                         RationalCase{std::numeric_limits<std::int32_t>::min(), 1, -2147483648.0},
                                         RationalCase{std::numeric_limits<std::int32_t>::max(), 2, 1073741823.5}),
                       ::testing::Bool()));

// Only the numerator's four bytes exist. The denominator then reads as 0, so the result is 0, and
// the position goes to 8, past the end of the data, rather than stopping at 4.
TEST(Rational, NearTheEndReadsMissingBytesAsZeroAndStillMovesEight) {
    ByteWriter w(false);
    w.U32(7);
    auto stream = BinaryStream::FromBytes(w.Take());
    EXPECT_EQ(ReadRational(*stream), 0);
    EXPECT_EQ(stream->Position(), 8);
}

}  // namespace
}  // namespace velmora::testing
