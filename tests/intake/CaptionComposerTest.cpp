/*
 * Pins the exact bytes of the captions made from an EXIF record, a file name and caption options,
 * in a plain and a BBcode form. A test usually takes the default Shot, changes the values it is
 * about, turns it into a record with MakeRecord and compares the composed caption, or the settings
 * line cut from it, with literal text. The defaults are therefore shared state: many expected
 * strings repeat them, so changing one default breaks tests that never mention it. Parameterized
 * tables push one value at a time through the composer, mostly in both forms. Two further tests
 * cover CaptionOf, which takes a read result and gives either a caption or an error message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <optional>

#include "intake/CaptionComposer.h"
#include "metadata/MetadataRecord.h"

namespace {

using velmora::intake::CaptionForm;
using velmora::intake::CaptionOf;
using velmora::intake::CaptionOptions;
using velmora::intake::ComposeCaption;
using velmora::metadata::ExifRecord;
using velmora::metadata::ReadError;
using velmora::metadata::ReadResult;

// NaN compares false with every number, so a check such as "x <= 0" does not catch it. The
// shutter, lens, ISO and bias tables expect it to read like a missing value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The record values that the composer reads. A value the picture lacks is
// 0 or the empty text.
struct Shot {
    // The model contains the maker, so a default caption has no maker suffix after the camera.
    std::string model = "Canon EOS 20D";
    std::string manufacturer = "Canon";
    // 1 / 0.004 is 250, which is where the " 1/250e" in the expected texts comes from.
    double shutter = 0.004;
    double aperture = 5.6;
    double focal = 50.0;
    // "No" here and the zero bias below each drop their piece, so a default plain caption ends at
    // " mm.".
    std::string flash = "No";
    double iso = 200.0;
    double bias = 0.0;
};

// Copies the shot field by field, so a test can state its values without touching the record type.
// A new Shot field has no effect until it is copied here too.
ExifRecord MakeRecord(const Shot& shot) {
    ExifRecord record;
    record.model = shot.model;
    record.manufacturer = shot.manufacturer;
    // No expected caption contains this text, so the comparisons of whole lines would also fail if
    // the software name got into one.
    record.software = "Firmware 1.1.1";
    record.shutterSpeed = shot.shutter;
    record.aperture = shot.aperture;
    record.focalLength = shot.focal;
    record.flash = shot.flash;
    record.isoRating = shot.iso;
    record.exposureBias = shot.bias;
    return record;
}

CaptionOptions Plain() { return CaptionOptions{CaptionForm::Plain, false, {}}; }
CaptionOptions BBcode() { return CaptionOptions{CaptionForm::BBcode, false, {}}; }
// Turns the image line on even when the base is empty; the test for an empty address depends on
// that.
CaptionOptions BBcodeWithUrl(std::string base) { return CaptionOptions{CaptionForm::BBcode, true, std::move(base)}; }

// The settings line of a caption (after the last carriage return).
std::string SettingsLine(const std::string& caption) { return caption.substr(caption.rfind('\r') + 1); }

TEST(ComposeCaption, PlainCaptionWithMakerInModelAndNoBiasOrFlash) {
    Shot shot;  // Canon EOS 20D, 0.004 s, f/5.6, 50 mm, ISO 200, no bias, flash No
    // The two spaces before "1/250e" are both expected: one belongs to the label and one begins
    // the shutter text. The bytes C3 A0 are the UTF-8 form of "a" with a grave accent.
    EXPECT_EQ(ComposeCaption(MakeRecord(shot), "IMG_0042.JPG", Plain()),
              "Nom de l'image: IMG_0042.JPG\r"
              "Appareil: Canon EOS 20D - Vitesse:  1/250e \xC3\xA0 f:5.6 - 200 ISO - Focale: 50 mm.");
}

// A shot that brings out the pieces the default shot leaves out: the maker is not part of the
// model, the ISO is missing, the bias is not zero and the flash text is not "No". Its comma also
// shows the replacement by a full stop.
Shot CompactWithBiasAndFlash() {
    Shot shot;
    shot.model = std::string("E4500");
    shot.manufacturer = std::string("NIKON");
    // 1 / 0.0125 is 80, so the shutter reads " 1/80e".
    shot.shutter = 0.0125;
    shot.aperture = 2.8;
    shot.focal = 12.3;
    shot.flash = std::string("Yes, and return light detected");
    // Zero stands for a missing value and reads "<inconnu>", while the " ISO" after it stays.
    shot.iso = 0.0;
    shot.bias = 1.0;
    return shot;
}

// The expected BBcode for CompactWithBiasAndFlash under the name DSCN0001.JPG; several tests
// compare with it, so the two must change together. Each line opens and closes its own font and
// color tags. The spacing of the labels is uneven and has to be kept: the space after "Bias :" is
// outside the bold tags, the one after "Flash :" is inside.
constexpr const char* kCompactBBcode =
    "[font=Trebuchet Ms][color=#666666][b]Nom de l'image:[/b] DSCN0001.JPG[/color][/font]\r"
    "[font=Trebuchet Ms][color=#666666][b]Appareil:[/b] E4500 (NIKON) - [b]Vitesse:[/b]  1/80e "
    "[b]\xC3\xA0[/b] f:2.8 - <inconnu> ISO - [b]Focale:[/b] 12.3 mm. - [b]Bias :[/b] 1 - "
    "[b]Flash : [/b]Yes. and return light detected[/color][/font]";

TEST(ComposeCaption, BBcodeCaptionWithMakerSuffixUnknownIsoBiasAndFlash) {
    EXPECT_EQ(ComposeCaption(MakeRecord(CompactWithBiasAndFlash()), "DSCN0001.JPG", BBcode()), kCompactBBcode);
}

// The address and the name are joined as they are, so the slash between them is the one that ends
// the base. The rest of the caption must equal the one composed without an address.
TEST(ComposeCaption, ImageLineGoesFirstWithTheAddressJoinedToTheName) {
    EXPECT_EQ(ComposeCaption(
                  MakeRecord(CompactWithBiasAndFlash()), "DSCN0001.JPG", BBcodeWithUrl("http://example.org/photos/")),
              std::string("[img]http://example.org/photos/DSCN0001.JPG[/img]\r") + kCompactBBcode);
}

TEST(ComposeCaption, ImageLineOnlyInBBcodeAndWithAnAddress) {
    const ExifRecord record = MakeRecord(CompactWithBiasAndFlash());
    // The reference caption: whatever suppresses the image line must leave exactly this text, with
    // no stray carriage return in front.
    const std::string bare = ComposeCaption(record, "DSCN0001.JPG", BBcode());
    // The option off, or on with an empty address: no line.
    EXPECT_EQ(ComposeCaption(record, "DSCN0001.JPG", CaptionOptions{CaptionForm::BBcode, false, "http://x/"}), bare);
    EXPECT_EQ(ComposeCaption(record, "DSCN0001.JPG", BBcodeWithUrl("")), bare);
    // The plain form never carries it.
    const std::string plain = ComposeCaption(record, "DSCN0001.JPG", Plain());
    EXPECT_EQ(ComposeCaption(record, "DSCN0001.JPG", CaptionOptions{CaptionForm::Plain, true, "http://x/"}), plain);
    // The equality above would also hold if both plain captions carried the line, so its absence
    // is checked on its own.
    EXPECT_EQ(plain.find("[img]"), std::string::npos);
}

// A changed comma in the image line would make it point to another address, while in the other
// lines commas become full stops. The same name thus appears in two ways: "a,b.jpg" in the image
// line and "a.b.jpg" in the name line.
TEST(ComposeCaption, ImageLineKeepsItsCommasTheRestDoesNot) {
    Shot shot = CompactWithBiasAndFlash();
    shot.model = std::string("Coolpix,4500");
    const std::string caption = ComposeCaption(MakeRecord(shot), "a,b.jpg", BBcodeWithUrl("http://example.org/p,q/"));
    // The first carriage return ends the image line, so this compares that line whole and the
    // checks below see only what follows it.
    EXPECT_EQ(caption.substr(0, caption.find('\r')), "[img]http://example.org/p,q/a,b.jpg[/img]");
    const std::string rest = caption.substr(caption.find('\r') + 1);
    EXPECT_EQ(rest.find(','), std::string::npos) << rest;
    EXPECT_NE(rest.find("[b]Nom de l'image:[/b] a.b.jpg[/color]"), std::string::npos) << rest;
    EXPECT_NE(rest.find("Coolpix.4500 (NIKON)"), std::string::npos) << rest;
}

// Puts a comma in each text that reaches the plain caption: name, model, maker and flash. One
// character replaces one character, so the space after a comma stays: "Model, with comma" gives
// "Model. with comma".
TEST(ComposeCaption, CommasInPlainFormBecomeFullStops) {
    Shot shot;
    shot.model = std::string("Model, with comma");
    shot.manufacturer = std::string("Maker,Inc");
    shot.flash = std::string("Yes, compulsory");
    EXPECT_EQ(ComposeCaption(MakeRecord(shot), "one,two.jpg", Plain()),
              "Nom de l'image: one.two.jpg\r"
              "Appareil: Model. with comma (Maker.Inc) - Vitesse:  1/250e \xC3\xA0 f:5.6 - 200 ISO - Focale: "
              "50 mm. - Flash : Yes. compulsory");
}

TEST(ComposeCaption, LinesJoinedByOneCarriageReturnWithoutTrailingSeparator) {
    for (const CaptionOptions& options : {Plain(), BBcode(), BBcodeWithUrl("http://h/")}) {
        const std::string caption = ComposeCaption(MakeRecord(Shot{}), "x.jpg", options);
        const auto returns = std::count(caption.begin(), caption.end(), '\r');
        // Separators number one fewer than lines: the name and settings lines need one, and the
        // image line adds a second.
        EXPECT_EQ(returns, options.withUrl ? 2 : 1);
        EXPECT_EQ(caption.find('\n'), std::string::npos);
        // The count alone does not tell where the returns are, so the end of the caption is
        // checked separately.
        EXPECT_NE(caption.back(), '\r');
    }
}

// Error records.

TEST(CaptionOf, FailedReadGivesOnlyItsMessage) {
    // Each error has its own fixed message, compared in full.
    const struct {
        ReadError error;
        const char* text;
    } cases[] = {
        {ReadError::FileNotFound, "Error: File wasn't found"},
        {ReadError::Folder, "Error: Can't get folder info"},
        {ReadError::Alias, "Error: Can't get alias file info"},
        {ReadError::NoExif, "Error: File does not contain EXIF info"},
        {ReadError::Reading, "Error: Error reading EXIF info"},
    };
    for (const auto& c : cases) {
        for (const CaptionOptions& options : {Plain(), BBcode(), BBcodeWithUrl("http://h/")}) {
            // The record is left empty and the name is "folder", yet the text must be the bare
            // message: neither the name nor the chosen form may alter it, so no tags are put
            // around it in BBcode.
            const auto caption = CaptionOf(ReadResult{{}, c.error}, "folder", options);
            EXPECT_EQ(caption.text, c.text);
            // The error code is handed on with the text, so a caller need not parse the message to
            // learn what failed.
            EXPECT_EQ(caption.error, c.error);
            EXPECT_TRUE(caption.Failed());
        }
    }
}

TEST(CaptionOf, ReadRecordGivesItsCaption) {
    // An empty optional in the error place marks a successful read.
    const ReadResult read{MakeRecord(CompactWithBiasAndFlash()), std::nullopt};
    const auto caption = CaptionOf(read, "DSCN0001.JPG", BBcode());
    EXPECT_FALSE(caption.Failed());
    EXPECT_EQ(caption.text, kCompactBBcode);
}

// The shutter piece, from " - Vitesse: " to the aperture.

struct ShutterCase {
    // Printed when a check fails, to tell which row it was.
    const char* what;
    // In seconds.
    double exposure;
    const char* plain;  // from the shutter label to "f:"
    // The same stretch in BBcode, where the accented "a" is bold and the shutter text itself is
    // not.
    const char* bbcode;
};

// An empty fixture that only carries the row type for TEST_P.
class Shutter : public ::testing::TestWithParam<ShutterCase> {};

TEST_P(Shutter, WrittenAsFractionSecondsOrUnknown) {
    Shot shot;
    shot.shutter = GetParam().exposure;
    // Gives the stretch a fixed right edge: the text from the row ends in "f:" and must be
    // followed at once by "8 - 200 ISO". With the label on the left, nothing extra can slip in on
    // either side.
    shot.aperture = 8.0;
    const ExifRecord record = MakeRecord(shot);
    const std::string plain = ComposeCaption(record, "x.jpg", Plain());
    const std::string bbcode = ComposeCaption(record, "x.jpg", BBcode());
    EXPECT_NE(plain.find(std::string(" - Vitesse: ") + GetParam().plain + "8 - 200 ISO"), std::string::npos)
        << GetParam().what << "\n"
        << plain;
    EXPECT_NE(bbcode.find(std::string(" - [b]Vitesse:[/b] ") + GetParam().bbcode + "8 - 200 ISO"), std::string::npos)
        << GetParam().what << "\n"
        << bbcode;
    // These three searches run over the whole caption, which works because the labels and default
    // texts do not contain them; "<inconnu>" holds "inc", not "inf". A reciprocal that rounds to
    // zero would show up as "1/0".
    EXPECT_EQ(plain.find("1/0"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("inf"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("nan"), std::string::npos) << plain;
}

// Up to and including one second the text is 1 over the rounded reciprocal; above it, seconds with
// at most one decimal. So 0.00013 gives 7692.3 and " 1/7692e", and 0.4 gives 2.5, which rounds
// away from zero to " 1/3e". The boundary shows in the notation: 1.0 reads " 1/1e" but 1.04 reads
// " 1s". Zero, negative and non-finite exposures are unknown, and so is the smallest double, since
// its reciprocal overflows to infinity. New rows go last if the index numbers in the existing test
// names are to stay.
INSTANTIATE_TEST_SUITE_P(
    Table,
    Shutter,
    ::testing::Values(
        ShutterCase{"1/250 s", 0.004, " 1/250e \xC3\xA0 f:", " 1/250e [b]\xC3\xA0[/b] f:"},
        ShutterCase{"stored speed, not nominal", 0.00013, " 1/7692e \xC3\xA0 f:", " 1/7692e [b]\xC3\xA0[/b] f:"},
        ShutterCase{"1/80 s", 0.0125, " 1/80e \xC3\xA0 f:", " 1/80e [b]\xC3\xA0[/b] f:"},
        ShutterCase{"half a second", 0.5, " 1/2e \xC3\xA0 f:", " 1/2e [b]\xC3\xA0[/b] f:"},
        ShutterCase{"2.5 rounds away from zero", 0.4, " 1/3e \xC3\xA0 f:", " 1/3e [b]\xC3\xA0[/b] f:"},
        ShutterCase{"exactly one second", 1.0, " 1/1e \xC3\xA0 f:", " 1/1e [b]\xC3\xA0[/b] f:"},
        ShutterCase{"reader's smallest", 0.00001, " 1/100000e \xC3\xA0 f:", " 1/100000e [b]\xC3\xA0[/b] f:"},
        ShutterCase{"tiny: no exponent",
                    1e-20,
                    " 1/100000000000000000000e \xC3\xA0 f:",
                    " 1/100000000000000000000e [b]\xC3\xA0[/b] f:"},
        ShutterCase{"four seconds", 4.0, " 4s \xC3\xA0 f:", " 4s [b]\xC3\xA0[/b] f:"},
        ShutterCase{"1.3 seconds", 1.3, " 1.3s \xC3\xA0 f:", " 1.3s [b]\xC3\xA0[/b] f:"},
        ShutterCase{"1.25 rounds to 1.3", 1.25, " 1.3s \xC3\xA0 f:", " 1.3s [b]\xC3\xA0[/b] f:"},
        ShutterCase{"just over a second", 1.04, " 1s \xC3\xA0 f:", " 1s [b]\xC3\xA0[/b] f:"},
        ShutterCase{"thirty seconds", 30.0, " 30s \xC3\xA0 f:", " 30s [b]\xC3\xA0[/b] f:"},
        ShutterCase{"long exposure", 1234.56, " 1234.6s \xC3\xA0 f:", " 1234.6s [b]\xC3\xA0[/b] f:"},
        ShutterCase{"missing (0)", 0.0, " <inconnu> \xC3\xA0 f:", " <inconnu> [b]\xC3\xA0[/b] f:"},
        ShutterCase{"negative", -0.004, " <inconnu> \xC3\xA0 f:", " <inconnu> [b]\xC3\xA0[/b] f:"},
        ShutterCase{"negative seconds", -4.0, " <inconnu> \xC3\xA0 f:", " <inconnu> [b]\xC3\xA0[/b] f:"},
        ShutterCase{"not a number", kNaN, " <inconnu> \xC3\xA0 f:", " <inconnu> [b]\xC3\xA0[/b] f:"},
        ShutterCase{"infinite", kInf, " <inconnu> \xC3\xA0 f:", " <inconnu> [b]\xC3\xA0[/b] f:"},
        ShutterCase{"minus infinite", -kInf, " <inconnu> \xC3\xA0 f:", " <inconnu> [b]\xC3\xA0[/b] f:"},
        ShutterCase{"smallest double: 1/x overflows",
                    std::numeric_limits<double>::denorm_min(),
                    " <inconnu> \xC3\xA0 f:",
                    " <inconnu> [b]\xC3\xA0[/b] f:"}));

// Long exposures must not switch to an exponent or be cut off, even at the largest double.
TEST(ComposeCaption, HugeExposureWrittenInPlainDigits) {
    Shot shot;
    shot.shutter = 1e20;
    EXPECT_NE(
        ComposeCaption(MakeRecord(shot), "x.jpg", Plain()).find(" - Vitesse:  100000000000000000000s \xC3\xA0 f:"),
        std::string::npos);
    // About 1.797e308, a whole number, so no decimal is expected before the "s".
    shot.shutter = std::numeric_limits<double>::max();
    const std::string line = SettingsLine(ComposeCaption(MakeRecord(shot), "x.jpg", Plain()));
    // 10 is the length of "Vitesse:  " with both its spaces, so start is at the first digit.
    const auto start = line.find("Vitesse:  ") + 10;
    const auto end = line.find("s \xC3\xA0 f:");
    // Stops the test here, because subtracting from npos would give a meaningless length below.
    ASSERT_NE(end, std::string::npos) << line;
    EXPECT_EQ(end - start, 309u) << line;  // DBL_MAX has 309 digits
    EXPECT_EQ(line.substr(start, 3), "179");
}

// Aperture and focal length: one decimal, a zero fraction dropped, no digit
// before the point below 1, a missing value empty.

struct LensCase {
    const char* what;
    // Goes into both the aperture and the focal length, so one row checks that the two are written
    // alike.
    double value;
    const char* text;
};

class LensNumbers : public ::testing::TestWithParam<LensCase> {};

// Compares the plain settings line whole. An empty text must leave the label and unit standing, as
// in "f: - 200 ISO" and "Focale:  mm.".
TEST_P(LensNumbers, ApertureAndFocalLength) {
    Shot shot;
    shot.aperture = GetParam().value;
    shot.focal = GetParam().value;
    const std::string line = SettingsLine(ComposeCaption(MakeRecord(shot), "x.jpg", Plain()));
    const std::string text = GetParam().text;
    EXPECT_EQ(line,
              "Appareil: Canon EOS 20D - Vitesse:  1/250e \xC3\xA0 f:" + text + " - 200 ISO - Focale: " + text + " mm.")
        << GetParam().what;
    const std::string bb = SettingsLine(ComposeCaption(MakeRecord(shot), "x.jpg", BBcode()));
    EXPECT_NE(bb.find("[b]\xC3\xA0[/b] f:" + text + " - 200 ISO - [b]Focale:[/b] " + text + " mm.[/color]"),
              std::string::npos)
        << GetParam().what << "\n"
        << bb;
}

INSTANTIATE_TEST_SUITE_P(Table,
                         LensNumbers,
                         ::testing::Values(LensCase{"whole", 8.0, "8"},
                                           LensCase{"eighteen", 18.0, "18"},
                                           LensCase{"one decimal", 5.6, "5.6"},
                                           LensCase{"twelve point three", 12.3, "12.3"},
                                           LensCase{"second decimal rounded down", 2.84, "2.8"},
                                           LensCase{"second decimal rounded up", 2.86, "2.9"},
                                           LensCase{"exact half away from zero", 2.25, "2.3"},
                                           LensCase{"a quarter", 0.25, ".3"},
                                           LensCase{"below one", 0.5, ".5"},
                                           LensCase{"rounds up to a whole", 7.96, "8"},
                                           LensCase{"rounds up past a power of ten", 999.96, "1000"},
                                           LensCase{"rounds to zero", 0.04, ""},
                                           LensCase{"missing (0)", 0.0, ""},
                                           LensCase{"negative", -0.5, "-.5"},
                                           LensCase{"negative whole", -8.0, "-8"},
                                           LensCase{"negative rounding to zero", -0.04, ""},
                                           LensCase{"large, no grouping", 1234567.0, "1234567"},
                                           LensCase{"beyond 2^53", 1e20, "100000000000000000000"},
                                           LensCase{"not a number", kNaN, ""},
                                           LensCase{"infinite", kInf, ""},
                                           LensCase{"minus infinite", -kInf, ""}));

// The ISO text.

struct IsoCase {
    const char* what;
    double iso;
    const char* text;
};

class Iso : public ::testing::TestWithParam<IsoCase> {};

// The aperture on the left and " ISO" on the right enclose the number, so a longer one that merely
// ends in the expected digits does not match.
TEST_P(Iso, NumberOrUnknown) {
    Shot shot;
    shot.iso = GetParam().iso;
    const std::string line = SettingsLine(ComposeCaption(MakeRecord(shot), "x.jpg", Plain()));
    EXPECT_NE(line.find(std::string("f:5.6 - ") + GetParam().text + " ISO - Focale: 50 mm."), std::string::npos)
        << GetParam().what << "\n"
        << line;
    const std::string bb = SettingsLine(ComposeCaption(MakeRecord(shot), "x.jpg", BBcode()));
    EXPECT_NE(bb.find(std::string("f:5.6 - ") + GetParam().text + " ISO - [b]Focale:[/b] 50 mm."), std::string::npos)
        << GetParam().what << "\n"
        << bb;
}

// 65535 is the largest unsigned 16-bit value and must still be written out. 1e12 must read as
// unknown, not as a wrapped or clipped number. Where the limit lies between 65535 and 1e12 is not
// fixed by these rows.
INSTANTIATE_TEST_SUITE_P(Table,
                         Iso,
                         ::testing::Values(IsoCase{"200", 200.0, "200"},
                                           IsoCase{"largest short", 65535.0, "65535"},
                                           IsoCase{"51200", 51200.0, "51200"},
                                           IsoCase{"zero", 0.0, "<inconnu>"},
                                           IsoCase{"not a number", kNaN, "<inconnu>"},
                                           IsoCase{"beyond 32 bits", 1e12, "<inconnu>"}));

// The bias piece: one decimal, a zero fraction dropped, a leading zero, left
// out when it reads 0.

struct BiasCase {
    const char* what;
    double bias;
    const char* text;  // nullptr: no bias piece
};

class Bias : public ::testing::TestWithParam<BiasCase> {};

// The default flash "No" leaves the bias as the last piece, so both branches can check the end of
// the line.
TEST_P(Bias, OneDecimalOrLeftOut) {
    Shot shot;
    shot.bias = GetParam().bias;
    const std::string plain = SettingsLine(ComposeCaption(MakeRecord(shot), "x.jpg", Plain()));
    const std::string bb = SettingsLine(ComposeCaption(MakeRecord(shot), "x.jpg", BBcode()));
    // The null case needs its own branch, since adding a null pointer to a std::string is
    // undefined behavior.
    if (GetParam().text == nullptr) {
        EXPECT_EQ(plain, "Appareil: Canon EOS 20D - Vitesse:  1/250e \xC3\xA0 f:5.6 - 200 ISO - Focale: 50 mm.")
            << GetParam().what;
        EXPECT_EQ(bb.find("Bias"), std::string::npos) << GetParam().what;
        // 19 is the length of " mm.[/color][/font]" (4 + 8 + 7), so the closing tags must follow
        // the focal length directly, with no leftover separator.
        EXPECT_EQ(bb.substr(bb.size() - 19), " mm.[/color][/font]") << GetParam().what;
    } else {
        EXPECT_EQ(plain,
                  std::string("Appareil: Canon EOS 20D - Vitesse:  1/250e \xC3\xA0 f:5.6 - 200 ISO - Focale: "
                              "50 mm. - Bias : ") +
                      GetParam().text)
            << GetParam().what;
        // Takes everything from the unit to the end, so anything after the bias would fail too.
        EXPECT_EQ(bb.substr(bb.find(" mm.")),
                  std::string(" mm. - [b]Bias :[/b] ") + GetParam().text + "[/color][/font]")
            << GetParam().what;
    }
}

INSTANTIATE_TEST_SUITE_P(Table,
                         Bias,
                         ::testing::Values(BiasCase{"minus a third", -0.33, "-0.3"},
                                           BiasCase{"two thirds", 0.67, "0.7"},
                                           BiasCase{"one", 1.0, "1"},
                                           BiasCase{"minus two", -2.0, "-2"},
                                           BiasCase{"one and a half", 1.5, "1.5"},
                                           BiasCase{"exact half away from zero", -0.25, "-0.3"},
                                           BiasCase{"just above the half", 0.05, "0.1"},
                                           BiasCase{"rational 1/3", 1.0 / 3.0, "0.3"},
                                           BiasCase{"rational -5/3", -5.0 / 3.0, "-1.7"},
                                           BiasCase{"zero", 0.0, nullptr},
                                           BiasCase{"minus zero", -0.0, nullptr},
                                           BiasCase{"rounds to zero", 0.04, nullptr},
                                           BiasCase{"rounds to minus zero", -0.04, nullptr},
                                           BiasCase{"not a number", kNaN, nullptr},
                                           BiasCase{"infinite", kInf, nullptr}));

// Maker suffix.

struct MakerCase {
    const char* what;
    // This and the maker are made into std::string, so an absent text is written as "" and not as
    // a null pointer.
    const char* model;
    const char* maker;
    const char* camera;  // model and suffix as they appear after "Appareil: "
};

class MakerSuffix : public ::testing::TestWithParam<MakerCase> {};

TEST_P(MakerSuffix, OnlyWhenTheMakerIsNotInTheModel) {
    Shot shot;
    shot.model = std::string(GetParam().model);
    shot.manufacturer = std::string(GetParam().maker);
    const std::string line = SettingsLine(ComposeCaption(MakeRecord(shot), "x.jpg", Plain()));
    // Cuts the line before the shutter label, so only the camera text is compared and an unwanted
    // suffix or space shows.
    EXPECT_EQ(line.substr(0, line.find(" - Vitesse:")), std::string("Appareil: ") + GetParam().camera)
        << GetParam().what;
}

// The suffix is dropped only if the whole maker text occurs in the model, in any letter case and
// at any place. A longer maker text that shares just its first word with the model is therefore
// still added. An empty maker adds no brackets, and an empty model leaves the space before them: "
// (Canon)". Case is ignored for accented letters too, in UTF-8 (C3 AB against C3 8B) and in
// Latin-1 (EE against CE), and the Latin-1 model comes out as UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Table,
    MakerSuffix,
    ::testing::Values(MakerCase{"maker in model", "Canon EOS 20D", "Canon", "Canon EOS 20D"},
                      MakerCase{"other letter case", "Canon EOS 20D", "CANON", "Canon EOS 20D"},
                      MakerCase{"anywhere in the model", "PowerShot by canon", "Canon", "PowerShot by canon"},
                      MakerCase{"not in model", "E4500", "NIKON", "E4500 (NIKON)"},
                      MakerCase{"longer maker text", "NIKON D70", "NIKON CORPORATION", "NIKON D70 (NIKON CORPORATION)"},
                      MakerCase{"empty maker", "E4500", "", "E4500"},
                      MakerCase{"empty model", "", "Canon", " (Canon)"},
                      MakerCase{"both empty", "", "", ""},
                      MakerCase{"accented capitals", "Citro\xC3\xABn C1", "CITRO\xC3\x8BN", "Citro\xC3\xABn C1"},
                      MakerCase{"Latin-1 bytes", "Ma\xEEtre 1", "MA\xCETRE", "Ma\xC3\xAEtre 1"}));

// Flash piece.

struct FlashCase {
    // Also serves as the failure message, as the rows have no separate description.
    const char* flash;
    const char* piece;  // nullptr: left out
};

class Flash : public ::testing::TestWithParam<FlashCase> {};

// Checks that the piece comes last, after the bias, and that leaving it out changes nothing before
// it.
TEST_P(Flash, LeftOutForNoOrEmpty) {
    Shot shot;
    shot.flash = std::string(GetParam().flash);
    shot.bias = -1.0;  // the flash piece follows the bias piece
    const std::string line = SettingsLine(ComposeCaption(MakeRecord(shot), "x.jpg", Plain()));
    // The line up to and including the bias, the same for each row; a row without a flash piece
    // must equal it exactly.
    const std::string head =
        "Appareil: Canon EOS 20D - Vitesse:  1/250e \xC3\xA0 f:5.6 - 200 ISO - Focale: 50 mm. - Bias : -1";
    const std::string bb = SettingsLine(ComposeCaption(MakeRecord(shot), "x.jpg", BBcode()));
    if (GetParam().piece == nullptr) {
        EXPECT_EQ(line, head) << GetParam().flash;
        EXPECT_EQ(bb.find("Flash"), std::string::npos) << GetParam().flash;
    } else {
        EXPECT_EQ(line, head + " - Flash : " + GetParam().piece) << GetParam().flash;
        // Compares from the flash separator to the end, so the closing tags must come straight
        // after the text.
        EXPECT_EQ(bb.substr(bb.find(" - [b]Flash")),
                  std::string(" - [b]Flash : [/b]") + GetParam().piece + "[/color][/font]")
            << GetParam().flash;
    }
}

// Only the whole word "No", in any letter case, or an empty text drops the piece; "No flash
// function" merely begins with it and is written out. The accented literals are split in two
// because a hex escape takes in every hex digit that follows, and the "c" of "clench" is one.
INSTANTIATE_TEST_SUITE_P(Table,
                         Flash,
                         ::testing::Values(FlashCase{"No", nullptr},
                                           FlashCase{"no", nullptr},
                                           FlashCase{"NO", nullptr},
                                           FlashCase{"", nullptr},
                                           FlashCase{"Yes", "Yes"},
                                           FlashCase{"No flash function", "No flash function"},
                                           FlashCase{"Yes, and return light detected",
                                                     "Yes. and return light detected"},
                                           FlashCase{"Flash d\xE9"
                                                     "clench\xE9",
                                                     "Flash d\xC3\xA9"
                                                     "clench\xC3\xA9"}));

// Texts and the file name are bytes: valid UTF-8 stays, anything else is
// read as Latin-1; the caption is always valid UTF-8.

TEST(ComposeCaption, FileNameBytesBecomeUtf8) {
    // The byte E9 followed by "t" is not valid UTF-8, so the name is read as Latin-1 and each E9
    // becomes C3 A9.
    const std::string latin1 = ComposeCaption(MakeRecord(Shot{}), "\xE9t\xE9.jpg", Plain());
    EXPECT_EQ(latin1.substr(0, latin1.find('\r')), "Nom de l'image: \xC3\xA9t\xC3\xA9.jpg");
    const std::string utf8 = ComposeCaption(MakeRecord(Shot{}), "\xC3\xA9t\xC3\xA9.jpg", Plain());
    // The same name in either encoding must give the same caption; converting the valid UTF-8 one
    // again would turn each accented letter into two characters.
    EXPECT_EQ(utf8, latin1);
    // The image line carries the converted name as well, as plain UTF-8 bytes without percent
    // escapes.
    const std::string withUrl = ComposeCaption(MakeRecord(Shot{}), "\xE9t\xE9.jpg", BBcodeWithUrl("http://h/"));
    EXPECT_EQ(withUrl.substr(0, withUrl.find('\r')), "[img]http://h/\xC3\xA9t\xC3\xA9.jpg[/img]");
}

// The model is Latin-1 and the maker UTF-8 in one record, so the encoding has to be judged for
// each text by itself. Judged together, the lone B5 would make the whole invalid and the maker's
// C3 98 would be read as two Latin-1 characters.
TEST(ComposeCaption, RecordTextsBecomeUtf8) {
    Shot shot;
    shot.model = std::string("Kamera \xB5-1");        // Latin-1 micro sign
    shot.manufacturer = std::string("\xC3\x98ptik");  // UTF-8 O with stroke
    const std::string line = SettingsLine(ComposeCaption(MakeRecord(shot), "x.jpg", Plain()));
    // The hyphen in the model has no spaces around it, so the first " - " is the separator before
    // the shutter.
    EXPECT_EQ(line.substr(0, line.find(" - ")), "Appareil: Kamera \xC2\xB5-1 (\xC3\x98ptik)");
}

// Labels, separators and units stay even with nothing between them: "Appareil: " meets " -
// Vitesse:", hence the two spaces. Bias and flash disappear with their labels.
TEST(ComposeCaption, RecordWithoutTheComposersValues) {
    // Every value missing: empty camera, unknown shutter and ISO, empty numbers.
    EXPECT_EQ(ComposeCaption(ExifRecord{}, "x.jpg", Plain()),
              "Nom de l'image: x.jpg\r"
              "Appareil:  - Vitesse:  <inconnu> \xC3\xA0 f: - <inconnu> ISO - Focale:  mm.");
}

// Fixes the order of the pieces when none is left out: camera with maker, shutter, aperture, ISO,
// focal length, bias, flash. The record is filled directly, without the Shot defaults, so each
// value in the expected line can be traced to an assignment here, such as 0.002 to "1/500e".
TEST(ComposeCaption, EveryPieceTogether) {
    ExifRecord record;
    record.model = "D70";
    record.manufacturer = "NIKON";
    record.shutterSpeed = 0.002;
    record.aperture = 4.0;
    record.focalLength = 35.0;
    record.isoRating = 400.0;
    record.exposureBias = 0.7;
    record.flash = "Yes";
    EXPECT_EQ(
        SettingsLine(ComposeCaption(record, "x.jpg", Plain())),
        "Appareil: D70 (NIKON) - Vitesse:  1/500e \xC3\xA0 f:4 - 400 ISO - Focale: 35 mm. - Bias : 0.7 - Flash : Yes");
}

}  // namespace
