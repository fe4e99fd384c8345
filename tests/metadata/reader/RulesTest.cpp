// How each directory entry becomes a record value: every reading rule, the
// final values, and the order of the walks. Each case is built in both byte
// orders and read from a JPEG file.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ReaderSupport.h"
#include "PictureBuilders.h"
#include "TiffBuilder.h"
#include "metadata/ReadExif.h"
#include "metadata/Formatters.h"
#include "metadata/MetadataRecord.h"

namespace velmora::testing {
namespace {

using Expected = std::vector<std::pair<std::string, Value>>;

struct RuleCase {
    std::string name;
    // Runs once for each byte order on a new builder. Fields should be made with the builder
    // passed in, or their bytes would not follow the order under test.
    std::function<void(TiffBuilder&)> build;
    // Lists just the keys the case is about; others in the record are not looked at.
    Expected expected;
};

// Texts and numbers are different kinds of Value, and these two helpers fix the kind. A whole
// number such as N(400) becomes a double, which is what the printed record is compared with.
Value T(std::string text) { return Value(std::move(text)); }
Value N(double number) { return Value(number); }

std::vector<RuleCase> RuleCases() {
    std::vector<RuleCase> cases;
    // Appends to the list in the enclosing function through a reference, so it must not be used
    // after that function returns.
    const auto add = [&](std::string name, std::function<void(TiffBuilder&)> build, Expected expected) {
        cases.push_back({std::move(name), std::move(build), std::move(expected)});
    };

    // text-100 (Make, Model, Copyright)
    add("MakeModelCopyright",
        [](TiffBuilder& b) {
            b.Ifd0(b.Ascii(271, "Canon")).Ifd0(b.Ascii(272, "Canon EOS 40D")).Ifd0(b.Ascii(33432, "J. Doe"));
        },
        {{"Manufacturer", T("Canon")}, {"Model", T("Canon EOS 40D")}, {"Copyright", T("J. Doe")}});
    // The count of 21 covers the junk behind the NUL as well, so the NUL has to end the text and
    // not the count.
    add("MakeStopsAtItsNul",
        [](TiffBuilder& b) { b.Ifd0(b.Bytes(271, std::string("Canon\0JUNK DATA 12345", 21), 21)); },
        {{"Manufacturer", T("Canon")}});
    // The EXIF standard lets this tag hold the photographer and the editor, divided by a NUL. The
    // count is 12 + 1 + 6 + 1 = 20, and the second name is dropped.
    add("CopyrightKeepsOnlyTheFirstText",
        [](TiffBuilder& b) { b.Ifd0(b.Bytes(33432, std::string("Photographer\0Editor\0", 20), 20)); },
        {{"Copyright", T("Photographer")}});
    // A 32-byte Model without its NUL takes its 32 bytes and nothing of the
    // value stored behind it.
    add("ModelWithoutNulTakesNoMoreThanItsCount",
        [](TiffBuilder& b) {
            // The count 31 ends at the last letter of "CAMERA" and no NUL lies within it, so the
            // count alone has to stop the read.
            b.Ifd0(b.Bytes(272, "KODAK DC240 ZOOM DIGITAL CAMERA ", 31));
            b.Ifd0(b.Ascii(305, "Hello software"));
        },
        {{"Model", T("KODAK DC240 ZOOM DIGITAL CAMERA")}, {"Software", T("Hello software")}});
    // The limit is 100 even though the count says 151 with the NUL; 50 letters are lost without an
    // error.
    add("MakeLongerThanAHundredBytesIsCut",
        [](TiffBuilder& b) { b.Ifd0(b.Ascii(271, std::string(150, 'M'))); },
        {{"Manufacturer", T(std::string(100, 'M'))}});
    // With neither a NUL nor the limit in reach, the count of 60 decides.
    add("MakeWithoutAnyNulGivesAllItsBytes",
        [](TiffBuilder& b) { b.Ifd0(b.Bytes(271, std::string(60, 'Q'), 60)); },
        {{"Manufacturer", T(std::string(60, 'Q'))}});
    // Texts of 4 bytes or fewer live in the value field.
    add("ShortTextsFromTheValueField",
        [](TiffBuilder& b) {
            b.Ifd0(b.Ascii(271, "ABC"));        // count 4, "ABC" + NUL inline
            b.Ifd0(b.Bytes(272, "WXYZ", 2));    // count 2: "WX"
            b.Ifd0(b.Ascii(305, "v1"));         // text-count inline
            b.Ifd0(b.Bytes(315, "A\0BC", 4));   // up to the first NUL
            b.Exif(b.Bytes(36867, "1999", 4));  // text-20 inline
        },
        {{"Manufacturer", T("ABC")},
         {"Model", T("WX")},
         {"Software", T("v1")},
         {"Artist", T("A")},
         {"Date Time Original", T("1999")}});
    // The value field does hold four letters, but a count of 0 means that none of them belongs to
    // the text. The key is still there with an empty value.
    add("CountZeroTextIsEmpty", [](TiffBuilder& b) { b.Ifd0(b.Bytes(271, "ABCD", 0)); }, {{"Manufacturer", T("")}});

    // text-count (Software, DateTime, Artist), trimmed of blanks and NULs
    add("SoftwareDateTimeArtistTrimmed",
        [](TiffBuilder& b) {
            b.Ifd0(b.Ascii(305, "  GIMP 2.4.5 \t"));
            b.Ifd0(b.Ascii(306, "2008:07:31 10:38:11"));
            // The 14 bytes start with a NUL, so a reader that stopped at the first one would get
            // an empty text. NULs and blanks have to be taken off at both ends.
            b.Ifd0(b.Bytes(315, std::string("\0 Jane Roe  \0\0", 14), 14));
        },
        {{"Software", T("GIMP 2.4.5")}, {"Date Time", T("2008:07:31 10:38:11")}, {"Artist", T("Jane Roe")}});
    // Twelve bytes do not fit in the value field, so its 0 is an offset. It would point at the
    // file's own header, and the text has to come out empty instead of showing those bytes.
    add("SoftwareWithZeroOffsetIsEmpty",
        [](TiffBuilder& b) { b.Ifd0(b.Field(305, kAscii, 12, 0)); },
        {{"Software", T("")}});
    // The text-count rule takes all of its count, NULs inside included.
    add("SoftwareKeepsInnerNul",
        [](TiffBuilder& b) { b.Ifd0(b.Bytes(305, std::string("ab\0cd\0", 6), 6)); },
        {{"Software", T(std::string("ab\0cd", 5))}});
    // "Version 10" is exactly 10 characters, and the words stored behind it must stay out.
    add("SoftwareTakesExactlyItsCount",
        [](TiffBuilder& b) { b.Ifd0(b.Bytes(305, "Version 10 and more", 10)); },
        {{"Software", T("Version 10")}});

    // text-20 (the two EXIF dates)
    add("ExifDates",
        [](TiffBuilder& b) {
            b.Exif(b.Ascii(36867, "2008:05:30 15:56:01"));
            // The limit of 20 applies before the trimming: the leading blank and the 19 characters
            // of the date make 20, so the date is whole once the blank is removed.
            b.Exif(b.Ascii(36868, " 2008:05:30 15:56:02 "));
        },
        {{"Date Time Original", T("2008:05:30 15:56:01")}, {"Date Time Digitized", T("2008:05:30 15:56:02")}});
    add("ExifDateNoMoreThanCountNorTwenty",
        [](TiffBuilder& b) {
            b.Exif(b.Bytes(36867, "2008:05:30 15:56:01", 10));
            // The first 20 bytes are the 19 of the date and one blank, which the trimming takes
            // off. In the entry above, the count of 10 is the smaller limit and leaves the day
            // alone.
            b.Exif(b.Bytes(36868, "2008:05:30 15:56:01 and more text", 34));
        },
        {{"Date Time Original", T("2008:05:30")}, {"Date Time Digitized", T("2008:05:30 15:56:01")}});

    // short
    add("ShortCodes",
        [](TiffBuilder& b) {
            // Each of these codes is turned into words, apart from the ISO rating, which stays a
            // number.
            b.Ifd0(b.Short(274, 6)).Ifd0(b.Short(296, 3));
            b.Exif(b.Short(34850, 2)).Exif(b.Short(34855, 400)).Exif(b.Short(37383, 3)).Exif(b.Short(37384, 10));
            b.Exif(b.Short(37385, 7)).Exif(b.Short(40961, 1)).Exif(b.Short(41488, 2)).Exif(b.Short(41495, 2));
        },
        {{"Orientation", T("Right top")},
         {"Resolution Unit", T("Centimeter")},
         {"Exposure Program", T("Program normal")},
         {"ISO Rating", N(400)},
         {"Metering Mode", T("spot")},
         {"Light Source", T("Flash")},
         {"Flash", T("Yes, and return light detected")},
         {"Color Space", T("sRGB")},
         {"CCD Resolution Unit", T("Inch")},
         {"Image Sensor Type", T("One chip color area sensor")}});
    // Both values are above 32767. Read as signed 16-bit numbers they would be 51200 - 65536 =
    // -14336 and -1, and the color space would lose its text.
    add("ShortsAreUnsigned",
        [](TiffBuilder& b) { b.Exif(b.Short(34855, 51200)).Exif(b.Short(40961, 65535)); },
        {{"ISO Rating", N(51200)}, {"Color Space", T("Uncalibrated")}});
    // A SHORT stored in a LONG-sized field: the first 2 bytes are read.
    add("ShortReadsTheFirstTwoBytesOfTheField",
        [](TiffBuilder& b) {
            // The 9 in the second half must not count. Read as one 32-bit number, the field would
            // be 9 * 65536 + 5 = 589829 in little-endian and 5 * 65536 + 9 = 327689 in big-endian,
            // and neither is a flash code.
            ByteWriter w(b.little());
            w.U16(5).U16(9);
            b.Exif(b.Bytes(37385, w.Take(), 1, kShort));
        },
        {{"Flash", T("Yes, but return light not detected")}});
    // Code 0 has words of its own, unlike a missing tag in the next case, which gives an empty
    // text. The two must stay distinguishable.
    add("FlashZeroIsNo", [](TiffBuilder& b) { b.Exif(b.Short(37385, 0)); }, {{"Flash", T("No")}});
    add("NoFlashTagGivesTheTextForMinusOne",
        [](TiffBuilder& b) { b.Exif(b.Short(34855, 100)); },
        {{"Flash", T("")}, {"ISO Rating", N(100)}});

    // rational
    add("Rationals",
        [](TiffBuilder& b) {
            // 300 / 7 is 42.85714 and is stored with three decimals as 42.857.
            b.Ifd0(b.Rational(282, 300, 7)).Ifd0(b.Rational(283, 72, 1));
            b.Exif(b.Rational(33437, 71, 10)).Exif(b.Rational(37122, 5, 1)).Exif(b.Rational(37379, 1, 3));
            // Exposure bias and subject distance are expected unrounded, as -1/3 and 2/3 in full,
            // whereas brightness and focal length are rounded to three decimals.
            b.Exif(b.Rational(37380, -1, 3)).Exif(b.Rational(37382, 2, 3)).Exif(b.Rational(37386, 74, 10));
            b.Exif(b.Rational(41486, 4438356, 1000)).Exif(b.Rational(41487, 3000000, 7));
        },
        {{"Horizontal Resolution", N(42.857)},
         {"Vertical Resolution", N(72)},
         {"Aperture", N(7.1)},
         {"Compressed Bits Per Pixel", N(5)},
         {"Brightness", N(0.333)},
         {"Exposure Bias", N(-1.0 / 3.0)},
         {"Subject Distance", N(2.0 / 3.0)},
         {"Focal Length", N(7.4)},
         {"Horizontal CCD Resolution", N(4438.356)},
         {"Vertical CCD Resolution", N(428571.429)}});
    // Exact halves (on the double as computed) go away from zero.
    add("ExactHalvesRoundAwayFromZero",
        [](TiffBuilder& b) {
            // -1/80 is -0.0125, which becomes -0.013, and 1/400 is 0.0025, which becomes 0.003.
            // Rounding halves to the even digit would give -0.012 and 0.002.
            b.Exif(b.Rational(37379, -1, 80)).Exif(b.Rational(37386, 1, 400)).Exif(b.Rational(37122, 3, 16));
            // 1/64 is 0.015625. With the five decimals used for exposure times, the half goes up
            // to 0.01563.
            b.Exif(b.Rational(33434, 1, 64));
        },
        {{"Brightness", N(-0.013)},
         {"Focal Length", N(0.003)},
         {"Compressed Bits Per Pixel", N(0.188)},
         {"Shutter Speed", N(0.01563)}});
    // A denominator of 0 or below makes the value 0: there is no division by zero, and 2 / -3 does
    // not become -0.667.
    add("RationalWithoutUsableDenominatorIsZero",
        [](TiffBuilder& b) { b.Exif(b.Rational(37386, 50, 0)).Exif(b.Rational(37380, 2, -3)); },
        {{"Focal Length", N(0)}, {"Exposure Bias", N(0)}});
    add("ExposureTime", [](TiffBuilder& b) { b.Exif(b.Rational(33434, 1, 250)); }, {{"Shutter Speed", N(0.004)}});
    // 1/60 with three decimals would be 0.017, too coarse for exposure times, so five are kept.
    add("ExposureTimeRoundedToFiveDecimals",
        [](TiffBuilder& b) { b.Exif(b.Rational(33434, 1, 60)); },
        {{"Shutter Speed", N(0.01667)}});

    // ShutterSpeedValue, ApertureValue, MaxApertureValue (APEX)
    add("ShutterSpeedValue",
        [](TiffBuilder& b) { b.Exif(b.Rational(33434, 1, 60)).Exif(b.Rational(37377, 8, 1)); },
        {{"Shutter Speed", N(0.00391)}});
    // The time is 1 / 2^v. In the case above, v = 8 gives 1/256, stored as 0.00391, and replaces
    // the 1/60 of the plain exposure time. A v of 0 is a real value, 1 second, and must not be
    // taken for a missing one.
    add("ShutterSpeedValueZeroIsOneSecond",
        [](TiffBuilder& b) { b.Exif(b.Rational(37377, 0, 1)); },
        {{"Shutter Speed", N(1)}});
    // 1 / 2^-2 is 4, so times longer than a second come out of negative values.
    add("ShutterSpeedValueNegativeIsLong",
        [](TiffBuilder& b) { b.Exif(b.Rational(37377, -2, 1)); },
        {{"Shutter Speed", N(4)}});
    // With a denominator of 0 there is no usable value, and the plain exposure time of 1/125 =
    // 0.008 stays in place.
    add("ShutterSpeedValueWithoutDenominatorCountsAsAbsent",
        [](TiffBuilder& b) { b.Exif(b.Rational(33434, 1, 125)).Exif(b.Rational(37377, 7, 0)); },
        {{"Shutter Speed", N(0.008)}});
    add("ShutterSpeedValueWithNegativeDenominatorCountsAsAbsent",
        [](TiffBuilder& b) { b.Exif(b.Rational(33434, 1, 125)).Exif(b.Rational(37377, 7, -1)); },
        {{"Shutter Speed", N(0.008)}});
    // 1.4142^6 is about 7.99954, which rounds to 8 and replaces the f-number 9.
    add("ApertureValue",
        [](TiffBuilder& b) { b.Exif(b.Rational(33437, 9, 1)).Exif(b.Rational(37378, 6, 1)); },
        {{"Aperture", N(8)}});
    // 1.4142^8 is about 15.99877, stored as 15.999. With the exact square root of 2 the result
    // would be 16, so a more precise constant in the reader would break this case.
    add("ApertureValueUsesTheConstant",
        [](TiffBuilder& b) { b.Exif(b.Rational(37378, 8, 1)); },
        {{"Aperture", N(15.999)}});
    // A numerator of 0 is valid when the denominator is: 1.4142^0 is 1. The f-number stands later
    // in the directory and still does not replace it, so the choice does not depend on the order
    // of the entries.
    add("ApertureValueZeroIsOne",
        [](TiffBuilder& b) { b.Exif(b.Rational(37378, 0, 5)).Exif(b.Rational(33437, 28, 10)); },
        {{"Aperture", N(1)}});
    add("ApertureValueWithoutDenominatorGivesTheFNumber",
        [](TiffBuilder& b) { b.Exif(b.Rational(33437, 28, 10)).Exif(b.Rational(37378, 3, 0)); },
        {{"Aperture", N(2.8)}});
    add("FNumberAlone", [](TiffBuilder& b) { b.Exif(b.Rational(33437, 28, 10)); }, {{"Aperture", N(2.8)}});
    // 1.4142^3 is about 2.82835, stored as 2.828.
    add("MaxApertureValue", [](TiffBuilder& b) { b.Exif(b.Rational(37381, 3, 1)); }, {{"Maximum Aperture", N(2.828)}});
    // Unlike the aperture, the maximum aperture has no second tag to fall back on in this case,
    // and stays at 0.
    add("MaxApertureValueWithoutDenominatorStaysZero",
        [](TiffBuilder& b) { b.Exif(b.Rational(37381, 3, 0)); },
        {{"Maximum Aperture", N(0)}});

    // bytes-4 (versions)
    add("Versions",
        [](TiffBuilder& b) { b.Exif(b.Undefined(36864, "0210")).Exif(b.Undefined(40960, "0100")); },
        {{"Version", N(2.1)}, {"Flash Pix Version", N(1)}});
    // Versions are matched and not parsed: "0220" gives 0 and not 2.2, while "0210" and "0100" in
    // the case above give 2.1 and 1.
    add("OtherVersionsAreZero",
        [](TiffBuilder& b) { b.Exif(b.Undefined(36864, "0220")).Exif(b.Undefined(40960, "0101")); },
        {{"Version", N(0)}, {"Flash Pix Version", N(0)}});

    // dimension
    add("DimensionsShort",
        [](TiffBuilder& b) { b.Exif(b.Short(40962, 65535)).Exif(b.Short(40963, 68)); },
        {{"Width", N(65535)}, {"Height", N(68)}});
    // 70000 does not fit in 16 bits. Reading half of the field would leave 70000 - 65536 = 4464 at
    // best, so a LONG has to be read whole.
    add("DimensionsLong",
        [](TiffBuilder& b) { b.Exif(b.Long(40962, 100)).Exif(b.Long(40963, 70000)); },
        {{"Width", N(100)}, {"Height", N(70000)}});
    // The field holds 100 both times, but neither RATIONAL nor BYTE is a type the rule for
    // dimensions accepts.
    add("DimensionOfAnotherTypeIsZero",
        [](TiffBuilder& b) { b.Exif(b.Field(40962, kRational, 1, 100)).Exif(b.Field(40963, kByte, 1, 100)); },
        {{"Width", N(0)}, {"Height", N(0)}});
    return cases;
}

void PrintTo(const RuleCase& rule, std::ostream* out) { *out << rule.name; }

class RuleTest : public ::testing::TestWithParam<std::tuple<RuleCase, bool>> {};

TEST_P(RuleTest, StoresTheValue) {
    const auto& [rule, little] = GetParam();
    // The builder is made here and not in the case, so the same recipe can be run in either byte
    // order.
    TiffBuilder tiff(little);
    rule.build(tiff);
    ScratchDir dir;
    const auto record = ReadPath(dir.Write("picture.jpg", Jpeg(tiff.Build())));
    ASSERT_EQ(ErrorOf(record), "");
    for (const auto& [key, value] : rule.expected) {
        const std::optional<Value> stored = PrintedValue(record, key);
        // Has to be an ASSERT, because the next line reads the optional, which must not be done
        // while it is empty.
        ASSERT_TRUE(stored) << key;
        EXPECT_EQ(*stored, value) << key << ": " << Describe(*stored) << " instead of " << Describe(value);
    }
}

INSTANTIATE_TEST_SUITE_P(BothByteOrders,
                         RuleTest,
                         ::testing::Combine(::testing::ValuesIn(RuleCases()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<RuleCase, bool>>& param) {
                             // Ends in _II or _MM, the marks with which little-endian and
                             // big-endian TIFF structures begin, so a failure shows its byte order
                             // in the name.
                             return std::get<0>(param.param).name + (std::get<1>(param.param) ? "_II" : "_MM");
                         });

// A full set of values, used by the tests below.
void FillTypical(TiffBuilder& b) {
    b.Ifd0(b.Ascii(271, "Canon")).Ifd0(b.Ascii(272, "Canon EOS 40D")).Ifd0(b.Short(274, 1));
    b.Ifd0(b.Rational(282, 72, 1)).Ifd0(b.Rational(283, 72, 1)).Ifd0(b.Short(296, 2));
    b.Ifd0(b.Ascii(305, "GIMP 2.4.5")).Ifd0(b.Ascii(306, "2008:07:31 10:38:11"));
    b.Exif(b.Rational(33434, 1, 160)).Exif(b.Rational(33437, 71, 10)).Exif(b.Short(34850, 1));
    b.Exif(b.Short(34855, 100)).Exif(b.Undefined(36864, "0221")).Exif(b.Ascii(36867, "2008:05:30 15:56:01"));
    // 483328 / 65536 is 7.375, and 1 / 2^7.375 is about 0.00602. That replaces the 1/160 = 0.00625
    // given as plain exposure time above.
    b.Exif(b.Ascii(36868, "2008:05:30 15:56:01")).Exif(b.Rational(37377, 483328, 65536));
    // 368640 / 65536 is 5.625, and 1.4142^5.625 is about 7.025, which is stored instead of the
    // f-number 7.1.
    b.Exif(b.Rational(37378, 368640, 65536)).Exif(b.Rational(37380, 0, 1)).Exif(b.Short(37383, 5));
    b.Exif(b.Short(37385, 9)).Exif(b.Rational(37386, 135, 1)).Exif(b.Undefined(40960, "0100"));
    b.Exif(b.Short(40961, 1)).Exif(b.Short(40962, 100)).Exif(b.Short(40963, 68));
    b.Exif(b.Rational(41486, 3888000, 876)).Exif(b.Rational(41487, 2592000, 583)).Exif(b.Short(41488, 2));
}

TEST(ReaderRecord, BothByteOrdersGiveTheSameRecord) {
    TiffBuilder little(true);
    TiffBuilder big(false);
    FillTypical(little);
    FillTypical(big);
    ScratchDir dir;
    const std::string fromLittle = Dump(ReadPath(dir.Write("ii.jpg", Jpeg(little.Build()))));
    const std::string fromBig = Dump(ReadPath(dir.Write("mm.jpg", Jpeg(big.Build()))));
    EXPECT_EQ(fromLittle, fromBig);
    // Equal dumps alone would also result if both reads failed in the same way, so one known value
    // has to be present.
    EXPECT_NE(fromLittle.find("Model=\"Canon EOS 40D\"\n"), std::string::npos) << fromLittle;
}

TEST(ReaderRecord, TypicalRecordHoldsEveryKeyInOrder) {
    TiffBuilder b(true);
    FillTypical(b);
    ScratchDir dir;
    const auto record = ReadPath(dir.Write("typical.jpg", Jpeg(b.Build())));
    ASSERT_EQ(ErrorOf(record), "");
    // The order is that of the printed record, not of the file: Model comes before Manufacturer
    // although tag 271 is stored first. Tags that FillTypical leaves out appear too, with an empty
    // text or 0.
    const Expected expected = {
        {"Model", T("Canon EOS 40D")},
        {"Manufacturer", T("Canon")},
        {"Software", T("GIMP 2.4.5")},
        {"Artist", T("")},
        {"Copyright", T("")},
        {"Date Time", T("2008:07:31 10:38:11")},
        {"Date Time Original", T("2008:05:30 15:56:01")},
        {"Date Time Digitized", T("2008:05:30 15:56:01")},
        {"Horizontal Resolution", N(72)},
        {"Vertical Resolution", N(72)},
        {"Resolution Unit", T("Inch")},
        {"Orientation", T("Top left")},
        {"Width", N(100)},
        {"Height", N(68)},
        {"Shutter Speed", N(std::round(1.0 / std::pow(2.0, 483328.0 / 65536.0) * 100000) / 100000)},
        {"Aperture", N(std::round(std::pow(1.4142, 368640.0 / 65536.0) * 1000) / 1000)},
        {"Exposure Program", T("Manual control")},
        {"Metering Mode", T("Multi-segment")},
        {"Focal Length", N(135)},
        {"Subject Distance", N(0)},
        {"Light Source", T("")},
        {"Flash", T("")},  // 9 has no words
        {"ISO Rating", N(100)},
        {"Brightness", N(0)},
        {"Exposure Bias", N(0)},
        {"Maximum Aperture", N(0)},
        {"Horizontal CCD Resolution", N(4438.356)},
        {"Vertical CCD Resolution", N(4445.969)},
        {"CCD Resolution Unit", T("Inch")},
        {"Image Sensor Type", T("")},
        {"Compressed Bits Per Pixel", N(0)},
        {"Color Space", T("sRGB")},
        {"Version", N(0)},
        {"Flash Pix Version", N(1)},
    };
    const auto printed = PrintedValues(record);
    // Ends the test when the lengths differ, because the loop uses one index for both lists.
    ASSERT_EQ(printed.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(printed[i].first, expected[i].first);
        EXPECT_EQ(printed[i].second, expected[i].second) << expected[i].first << ": " << Describe(printed[i].second);
    }
    // The list above works the two values out with a formula. These literals pin the results
    // themselves, so a mistake shared by the formula and the reader would still be noticed.
    EXPECT_EQ(record.values.shutterSpeed, 0.00602);
    EXPECT_EQ(record.values.aperture, 7.025);
}

// --- the order of the walks ------------------------------------------------

Value Stored(const metadata::ReadResult& record, std::string_view key) {
    // A missing key becomes a text that no case expects, so the comparison fails with a readable
    // message, and a missing key is not mistaken for an empty value.
    return PrintedValue(record, key).value_or(Value(std::string("<absent>")));
}

TEST(ReaderWalk, TagsAfterSensingMethodAreNotRead) {
    TiffBuilder b(true);
    // The second ISO entry comes after tag 41495, the sensing method. As a later entry normally
    // replaces an earlier one, a walk that went on would store 800.
    b.Exif(b.Short(34855, 200)).Exif(b.Short(41495, 2)).Exif(b.Short(41728, 3)).Exif(b.Short(34855, 800));
    ScratchDir dir;
    const auto record = ReadPath(dir.Write("a.jpg", Jpeg(b.Build())));
    ASSERT_EQ(ErrorOf(record), "");
    EXPECT_EQ(record.values.isoRating, 200);
    EXPECT_EQ(record.values.imageSensorType, "One chip color area sensor");
}

// The lens (LensModel) is no value of the record: it is looked for in the
// whole EXIF directory, past the sensing method where the values stop, and
// trimmed as the model is; IFD0's is not taken.
TEST(ReaderWalk, TheLensIsLookedForPastTheSensingMethod) {
    TiffBuilder b(true);
    b.Ifd0(b.Ascii(42036, "IFD0 lens"));
    // The second ISO entry is there to show that the search for the lens does not carry the
    // reading of values past the sensing method: the rating has to stay at 200.
    b.Exif(b.Short(34855, 200)).Exif(b.Short(41495, 2)).Exif(b.Short(34855, 800));
    b.Exif(b.Ascii(42036, "  EF50mm f/1.8 II \t"));
    ScratchDir dir;
    const auto record = ReadPath(dir.Write("lens.jpg", Jpeg(b.Build())));
    ASSERT_EQ(ErrorOf(record), "");
    EXPECT_EQ(record.values.lens, "EF50mm f/1.8 II");
    EXPECT_EQ(record.values.isoRating, 200);

    TiffBuilder ifd0Only(false);
    // The same tag in IFD0 alone, now big-endian, must leave the lens empty and not serve as a
    // substitute.
    ifd0Only.Ifd0(ifd0Only.Ascii(42036, "IFD0 lens")).Exif(ifd0Only.Short(34855, 100));
    const auto without = ReadPath(dir.Write("ifd0.jpg", Jpeg(ifd0Only.Build())));
    ASSERT_EQ(ErrorOf(without), "");
    EXPECT_EQ(without.values.lens, "");
}

TEST(ReaderWalk, Ifd0GoesOnAfterTheExifWalk) {
    // A phone that stores Make after the EXIF pointer.
    TiffBuilder b(false);
    // The pointer stands between two ordinary entries, so the walk of IFD0 has to take up its own
    // place again after the EXIF directory has been read.
    b.Ifd0(b.Ascii(272, "Phone")).Ifd0(TiffBuilder::ExifPointer()).Ifd0(b.Ascii(271, "Maker"));
    b.Ifd0(b.Short(274, 8));
    b.Exif(b.Short(34855, 64));
    ScratchDir dir;
    const auto record = ReadPath(dir.Write("phone.jpg", Jpeg(b.Build())));
    ASSERT_EQ(ErrorOf(record), "");
    EXPECT_EQ(record.values.manufacturer, "Maker");
    EXPECT_EQ(record.values.model, "Phone");
    EXPECT_EQ(record.values.orientation, "Left bottom");
    EXPECT_EQ(record.values.isoRating, 64);
}

TEST(ReaderWalk, TagsOfTheOtherDirectoryArePassedOver) {
    TiffBuilder b(true);
    // Aperture and ISO rating belong in the EXIF directory, so these two entries have to be
    // ignored here, while Model is in its proper place.
    b.Ifd0(b.Rational(33437, 28, 10)).Ifd0(b.Short(34855, 100)).Ifd0(b.Ascii(272, "Model"));
    // The mirror image: Make and Orientation belong in IFD0 and are ignored, while the metering
    // mode counts.
    b.Exif(b.Ascii(271, "Maker")).Exif(b.Short(274, 3)).Exif(b.Short(37383, 1));
    ScratchDir dir;
    const auto record = ReadPath(dir.Write("swap.jpg", Jpeg(b.Build())));
    ASSERT_EQ(ErrorOf(record), "");
    EXPECT_EQ(Stored(record, "Aperture"), N(0));
    EXPECT_EQ(Stored(record, "ISO Rating"), N(0));
    EXPECT_EQ(Stored(record, "Manufacturer"), T(""));
    EXPECT_EQ(Stored(record, "Orientation"), T(""));
    EXPECT_EQ(Stored(record, "Model"), T("Model"));
    EXPECT_EQ(Stored(record, "Metering Mode"), T("Average"));
}

// The pointer to the directory decides between success and error, not the number of entries behind
// it. The values of IFD0 are kept, and the others have their defaults.
TEST(ReaderWalk, EmptyExifDirectoryIsASuccess) {
    TiffBuilder b(true);
    b.Ifd0(b.Ascii(271, "Maker"));
    ScratchDir dir;
    const auto record = ReadPath(dir.Write("empty.jpg", Jpeg(b.Build())));
    ASSERT_EQ(ErrorOf(record), "");
    EXPECT_EQ(record.values.manufacturer, "Maker");
    EXPECT_EQ(Stored(record, "Flash"), T(""));
    EXPECT_EQ(Stored(record, "Orientation"), T(""));
    EXPECT_EQ(Stored(record, "Shutter Speed"), N(0));
    EXPECT_EQ(Stored(record, "Version"), N(0));
}

TEST(ReaderWalk, NoExifPointerStoresNothing) {
    TiffBuilder b(true);
    b.WithoutExifPointer().Ifd0(b.Ascii(271, "Maker")).Ifd0(b.Ascii(272, "Model"));
    ScratchDir dir;
    const auto record = ReadPath(dir.Write("plain.tif", b.Build()));
    EXPECT_EQ(ErrorOf(record), "File does not contain EXIF info");
    // IFD0 does hold both texts, but without the pointer none of it may reach the record.
    EXPECT_EQ(Stored(record, "Model"), T(""));
    EXPECT_EQ(Stored(record, "Manufacturer"), T(""));
}

// Holds in both directories: entries are stored as they are met, without a check whether the value
// has been set before.
TEST(ReaderWalk, ALaterEntryReplacesAnEarlierOne) {
    TiffBuilder b(true);
    b.Ifd0(b.Ascii(271, "First")).Ifd0(b.Ascii(271, "Second"));
    b.Exif(b.Short(34855, 100)).Exif(b.Short(34855, 200));
    ScratchDir dir;
    const auto record = ReadPath(dir.Write("twice.jpg", Jpeg(b.Build())));
    EXPECT_EQ(record.values.manufacturer, "Second");
    EXPECT_EQ(record.values.isoRating, 200);
}

TEST(ReaderWalk, EveryExifPointerRunsItsWalk) {
    // IFD0 points at directory A, then B, then A again: the last walk's
    // values are those stored; a pointer repeated right away changes nothing.
    for (const bool again : {false, true}) {
        TiffBuilder b(true);
        // A holds two values and B just the ISO rating, so the metering mode shows what is left of
        // A after B has been read.
        b.WithoutExifPointer().Exif(b.Short(34855, 100)).Exif(b.Short(37383, 1));
        // IFD0 has three entries; A follows it, and B follows A.
        const std::uint32_t a = b.Ifd0Offset() + TiffBuilder::DirectorySize(3);
        const std::uint32_t bAt = a + TiffBuilder::DirectorySize(2);
        ByteWriter dirB(true);
        // One entry: tag 34855, SHORT, count 1, then 200 with two filler bytes to fill the four of
        // the value field, and a next offset of 0.
        dirB.U16(1).U16(34855).U16(kShort).U32(1).U16(200).U16(0).U32(0);
        b.Ifd0(b.Field(kExifPointer, kLong, 1, a)).Ifd0(b.Field(kExifPointer, kLong, 1, bAt));
        // Gives the sequence A, B, A or A, B, B.
        b.Ifd0(b.Field(kExifPointer, kLong, 1, again ? a : bAt));
        b.Trailer(dirB.Take());
        const std::string tiff = b.Build();
        ASSERT_EQ(b.ExifOffset(), a);
        // Checks that B really lies at the computed place: 01 00 is its count and 27 88 is 0x8827,
        // that is 34855, in little-endian. Otherwise the pointer would lead into other bytes and
        // the results below would mean nothing.
        ASSERT_EQ(tiff.substr(bAt, 4), std::string("\x01\x00\x27\x88", 4));
        ScratchDir dir;
        const auto record = ReadPath(dir.Write("aba.tif", tiff));
        ASSERT_EQ(ErrorOf(record), "");
        // After A, B, A the rating is A's 100 again, so a directory that was read earlier has to
        // be read once more; after A, B, B it is 200.
        EXPECT_EQ(record.values.isoRating, again ? 100 : 200) << again;
        // Comes from A in both passes. B has no such entry, and its walk must not reset what an
        // earlier one stored.
        EXPECT_EQ(record.values.meteringMode, "Average");
    }
}

TEST(ReaderWalk, DatesAsTheFileHoldsThem) {
    TiffBuilder b(true);
    // The times are shortly after midnight and in the afternoon, so a shift to another time zone
    // or a conversion to a 12-hour clock would change the text.
    b.Ifd0(b.Ascii(306, "2004:05:17 14:03:09")).Exif(b.Ascii(36867, "2004:05:17 00:30:00"));
    ScratchDir dir;
    const auto record = ReadPath(dir.Write("dates.jpg", Jpeg(b.Build())));
    EXPECT_EQ(record.values.dateTime, "2004:05:17 14:03:09");
    EXPECT_EQ(record.values.dateTimeOriginal, "2004:05:17 00:30:00");
    // A missing date stays empty and is not filled in from the other two.
    EXPECT_EQ(record.values.dateTimeDigitized, "");
}

}  // namespace
}  // namespace velmora::testing
