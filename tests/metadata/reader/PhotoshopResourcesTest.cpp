// The EPS resource block text, the walk over its records, and resource
// 1058 of the resource fork.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ReaderSupport.h"
#include "Bytes.h"
#include "ForkBuilder.h"
#include "PictureBuilders.h"
#include "metadata/BinaryStream.h"
#include "metadata/FileRef.h"
#include "metadata/PhotoshopResources.h"

namespace velmora::testing {
namespace {

using metadata::BinaryStream;
using metadata::EpsResourceBlockHex;
using metadata::ExifFromResourceBlockHex;

// Wraps the bytes in an in-memory stream whose byte order is left at its default, and returns the
// text by value, so nothing depends on the stream once the call is over.
std::string Irb(const std::string& file) {
    auto stream = BinaryStream::FromBytes(file);
    return EpsResourceBlockHex(*stream);
}

// --- EpsResourceBlockHex -------------------------------------------------------

struct IrbCase {
    // Becomes the last part of the test's name, so it has to be unique in the list and made of
    // letters, digits or underscores.
    std::string name;
    std::string file;
    // The hex digits as they stand in the file, upper or lower case kept, not the bytes they
    // encode.
    std::string expected;
};

std::vector<IrbCase> IrbCases() {
    // Three data bytes, an odd number, so the record ends in a padding byte and the cut has to
    // keep those last two digits as well.
    const std::string block = PhotoshopResource(1058, "", "\x01\x02\x03");
    const std::string hex = Hex(block);  // 3842494D 0422 00 00 00000003 010203 00
    return {
        {"PlainLf", EpsText(block, "\n"), hex},
        {"PlainCrLf", EpsText(block, "\r\n"), hex},
        {"PlainCr", EpsText(block, "\r"), hex},
        {"DosCrLf", DosEps(EpsText(block, "\r\n")), hex},
        {"DosLfAfterAGap", DosEps(EpsText(block, "\n"), 333), hex},
        // Text between the signature and the end marker is kept, less its
        // blanks, "%" signs and line ends.
        {"NoiseInsideTheBlock",
         "%!PS-Adobe-3.0\n%BeginPhotoshop\n% 3842494d 00\n%  ff \r\n%EndPhotoshop\n",
         "3842494d00ff"},
        // Without an end marker up to 50000 bytes are read from the signature.
        {"NoEndMarker",
         "%!PS-Adobe-3.0\n% 3842494D" + std::string(60000, 'A'),
         "3842494D" + std::string(50000 - 8, 'A')},
        // An end marker before the first signature: nothing is read.
        {"EndMarkerFirst", "%!PS-Adobe-3.0\n%EndPhotoshop\n% 3842494D0422\n", ""},
        {"LowerCaseEndMarker", "%!PS\n% 3842494D00\n%endphotoshop\n% FFFF\n", "3842494D00"},
    };
}

// GoogleTest finds this overload through the namespace of IrbCase; without it a failing case would
// be shown as a dump of the struct's raw bytes.
void PrintTo(const IrbCase& c, std::ostream* out) { *out << c.name; }

class IrbTest : public ::testing::TestWithParam<IrbCase> {};

TEST_P(IrbTest, CutsTheBlock) { EXPECT_EQ(Irb(GetParam().file), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Eps,
                         IrbTest,
                         ::testing::ValuesIn(IrbCases()),
                         [](const ::testing::TestParamInfo<IrbCase>& param) { return param.param.name; });

// A missing signature is no error for the cutting step. The text that comes back does not start
// with a signature, so the walk over the records turns it into an empty result.
TEST(EpsBlock, WithoutSignatureGivesTheWindowFromItsSecondByte) {
    const std::string ps = "%!PS-Adobe-3.0 EPSF-3.0\n%%EOF\n";
    EXPECT_EQ(Irb(ps), ps.substr(1));
    EXPECT_EQ(ExifFromResourceBlockHex(Irb(ps)), "");
    // The window holds 65,536 bytes.
    const std::string big = "%!PS" + std::string(70000, 'x');
    // The input has 4 + 70000 = 70004 bytes. Bytes 1 to 65536 are expected, so the length is a
    // full 65,536 although the first byte is left out.
    EXPECT_EQ(Irb(big), big.substr(1, 65536));
}

// The first line, the percent sign and the blanks take 15 + 1 + 65536 = 65552 bytes before the
// real block starts. The check goes through the walk because, as the test above shows, a missing
// signature gives text from the window and not an empty string.
TEST(EpsBlock, SignatureBeyondTheWindowIsNotFound) {
    const std::string block = PhotoshopResource(1058, "", "abc");
    std::string ps = "%!PS-Adobe-3.0\n%" + std::string(65536, ' ') + "\n";
    ps += EpsText(block, "\n");
    EXPECT_EQ(ExifFromResourceBlockHex(Irb(ps)), "");
}

TEST(EpsBlock, DosHeaderReadTheSameInEitherStreamByteOrder) {
    for (const auto order : {metadata::ByteOrder::BigEndian, metadata::ByteOrder::LittleEndian}) {
        // The start of the PostScript text is stored little-endian in a DOS EPS header. With the
        // stream set to big-endian, reading that number in the stream's own order would send the
        // search to a wrong place.
        auto stream = BinaryStream::FromBytes(DosEps(EpsText(PhotoshopResource(1058, "", "ab"), "\r\n")));
        stream->SetByteOrder(order);
        // Signature, 0422 for 1058, 0000 for the empty name, 00000002 for the size, then 6162 for
        // "ab". The size is even, so no padding follows.
        EXPECT_EQ(EpsResourceBlockHex(*stream), "3842494D04220000000000026162");
        EXPECT_EQ(stream->Order(), order);  // left as it was
    }
}

// The offset comes from the file and can hold any 32-bit number. One past the end has to give an
// empty text, including values that would be negative as signed numbers.
TEST(EpsBlock, DosHeaderPointingAnywhere) {
    const std::string text = "% 3842494D0422000000000001AB00\n%EndPhotoshop\n";
    // The text starts at byte 8 of the file. Offset 29 is therefore byte 21 of the text, inside
    // the size field, and dropping the window's first byte leaves "0001AB00" and what follows it.
    const std::vector<std::pair<std::uint32_t, std::string>> cases = {
        {0, "3842494D0422000000000001AB00"},
        // Inside the hex line, past its signature: the window comes back.
        {29, "0001AB00\n%EndPhotoshop\n"},
        {0x7FFFFFFF, ""},
        {0xFFFFFFFF, ""},
    };
    for (const auto& [offset, expected] : cases) {
        ByteWriter w(true);
        // Four signature bytes and the offset are all that is written of the header, so the text
        // follows at byte 8 and an offset of 0 still finds the block by searching forward from the
        // start of the file.
        w.U8(0xC5).U8(0xD0).U8(0xD3).U8(0xC6).U32(offset).Raw(text);
        auto stream = BinaryStream::FromBytes(w.Take());
        EXPECT_EQ(EpsResourceBlockHex(*stream), expected) << offset;
    }
}

// --- ExifFromResourceBlockHex -----------------------------------------------------------

struct WalkCase {
    std::string name;
    // Goes straight to the walk without any EPS text around it, so a failure here lies in the walk
    // and not in the cutting.
    std::string hex;
    // The decoded data bytes of resource 1058 without padding, or empty when the walk does not
    // reach such a record.
    std::string expected;
};

std::vector<WalkCase> WalkCases() {
    // The length 8 is needed because the bytes contain NULs; built from the literal alone, the
    // string would end after "II*".
    const std::string exif("II*\0\x08\0\0\0", 8);
    // A record's place follows from the sizes before it. "odd" has 3 data bytes and 1 of padding,
    // so the walk must step 4 to meet the next signature. In the last case "1x000000" counts as
    // size 1, and AB plus its padding 00 is stepped over in the same way.
    std::vector<WalkCase> cases = {
        {"Only1058", Hex(PhotoshopResource(1058, "", exif)), exif},
        {"ThirdRecord",
         Hex(PhotoshopResource(1005, "", std::string(16, '\x11')) +
             PhotoshopResource(1036, "Thumbnail", std::string(33, 'T')) + PhotoshopResource(1058, "", exif)),
         exif},
        {"NamesOfLengthOneAndTwo",
         Hex(PhotoshopResource(1000, "a", "12") + PhotoshopResource(1001, "ab", "345") +
             PhotoshopResource(1058, "abc", exif)),
         exif},
        {"OddSizeIsPadded", Hex(PhotoshopResource(1005, "", "odd") + PhotoshopResource(1058, "", "xyz")), "xyz"},
        {"LowerCase", Hex(PhotoshopResource(1005, "", "abcd") + PhotoshopResource(1058, "", exif), true), exif},
        {"No1058", Hex(PhotoshopResource(1005, "", "abcd") + PhotoshopResource(1059, "", exif)), ""},
        {"NoSignatureAtTheStart", "00" + Hex(PhotoshopResource(1058, "", exif)), ""},
        {"Empty", "", ""},
        {"Garbage", "%!PS-Adobe-3.0 EPSF-3.0", ""},
        // A data size larger than the text: what is there comes back.
        {"ShortData",
         "3842494D042200000000FFFF"
         "414243",
         "ABC"},
        // A size of 2^32 - 1 moves the place far past the end, and the walk ends.
        {"HugeSizeBefore1058", "3842494D03ED0000FFFFFFFF" + Hex(PhotoshopResource(1058, "", exif)), ""},
        // Fields that do not start with a hex digit read as 0: an empty name
        // (2 more digits), then size 0.
        {"NonHexNameLengthIsZero",
         "3842494D0422"
         "zz"
         ".."
         "00000002"
         "CAFE",
         "\xCA\xFE"},
        {"SizeIsItsLeadingHexDigits",
         "3842494D03ED0000"
         "1x000000"
         "AB00" +
             Hex(PhotoshopResource(1058, "", exif)),
         exif},
    };
    return cases;
}

void PrintTo(const WalkCase& c, std::ostream* out) { *out << c.name; }

class WalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(WalkTest, FindsResource1058) { EXPECT_EQ(ExifFromResourceBlockHex(GetParam().hex), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Records,
                         WalkTest,
                         ::testing::ValuesIn(WalkCases()),
                         [](const ::testing::TestParamInfo<WalkCase>& param) { return param.param.name; });

// The length byte and the name together fill an even number of bytes. Length 2 makes 1 + 2 = 3, so
// a padding byte follows and 3 bytes, 6 digits, are stepped over; length 1 makes 2 and needs none.
TEST(EpsWalk, NameLengthsAdvanceByTheirRule) {
    // Lengths 0, 1 and 2 step over 2, 2 and 6 digits after the length field;
    // the data size that follows is read right behind them.
    for (const std::string& name : {std::string("00") + "00", std::string("01") + "41", std::string("02") + "414200"}) {
        // If the step over the name were wrong, the size would be read from shifted digits and
        // CAFE would not come back as two bytes.
        const std::string hex = "3842494D0422" + name + "00000002" + "CAFE";
        EXPECT_EQ(ExifFromResourceBlockHex(hex), "\xCA\xFE") << name;
    }
}

// --- ForkExifResource ---------------------------------------------------

TEST(ForkResource, FromTheAppleDoubleCompanion) {
    ScratchDir dir;
    const auto file = dir.Write("any", "whatever the data holds");
    // In AppleDouble, entry 9 is the Finder information and entry 2 the resource fork. The fork
    // stands second here, so it has to be found by its entry number and not by its place.
    dir.Write("._any",
              BuildAppleDouble(
                  {{9, FinderInfoBytes("TEXT", "8BIM", 0)}, {2, BuildFork({{"8BIM", 1058, "EXIF BYTES"}}).bytes}}));
    // The path handed over is that of the data file; the companion is found from it by putting
    // "._" before the name.
    EXPECT_EQ(metadata::ForkExifResource(metadata::FileRef(file)), "EXIF BYTES");
}

// Three ways to end with an empty result: no companion, a resource of the right type with another
// number, and the right number under another type.
TEST(ForkResource, NoCompanionOrNoResource) {
    ScratchDir dir;
    const auto lone = dir.Write("lone", "data");
    EXPECT_EQ(metadata::ForkExifResource(metadata::FileRef(lone)), "");
    const auto other = dir.Write("other", "data");
    dir.Write("._other", BuildAppleDouble({{2, BuildFork({{"8BIM", 1059, "not it"}}).bytes}}));
    EXPECT_EQ(metadata::ForkExifResource(metadata::FileRef(other)), "");
    // The type differs from "8BIM" in its last letter while the number is 1058, so a lookup by
    // number alone would wrongly return the data.
    const auto type = dir.Write("type", "data");
    dir.Write("._type", BuildAppleDouble({{2, BuildFork({{"8BIN", 1058, "not it"}}).bytes}}));
    EXPECT_EQ(metadata::ForkExifResource(metadata::FileRef(type)), "");
}

}  // namespace
}  // namespace velmora::testing
