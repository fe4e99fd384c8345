// Values at the ends of their ranges: APEX values whose powers overflow to
// infinity or vanish to zero, the largest rationals and codes. The record
// holds whatever they come to; the caption and the tool's JSON stay clean
// (no "inf", no "nan", no "1/0", no exponent).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "HostileSupport.h"
#include "Process.h"
#include "intake/CaptionComposer.h"
#include "metadata/ReadExif.h"
#include "metadata/FileRef.h"

namespace velmora::hostile {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

struct Extreme {
    std::string name;
    std::vector<std::pair<std::uint16_t, std::pair<std::int32_t, std::int32_t>>> rationals;  // EXIF tag, value
    std::uint16_t iso = 100;
    std::string plainPiece;  // a piece the plain caption must hold
};

void PrintTo(const Extreme& e, std::ostream* os) { *os << e.name; }

std::string Picture(const Extreme& e) {
    TiffBlock t(true);
    const auto model = t.Text("Extreme");
    std::vector<IfdEntry> exif;
    for (const auto& [tag, value] : e.rationals) {
        exif.push_back(t.RationalAt(tag, t.RationalValue(value.first, value.second)));
    }
    exif.push_back(t.Short(34855, e.iso));
    const auto dir = t.Directory(exif);
    t.SetIfd0(t.Directory({t.TextAt(272, 8, model), t.ExifPointerAt(dir)}));
    return Jpeg(t.Build());
}

std::vector<Extreme> Extremes() {
    return {
        // 1 / 2^(-2^31): infinity seconds.
        {"ShutterToInfinity", {{37377, {kMin, 1}}, {33434, {1, 250}}}, 100, " - Vitesse:  <inconnu> \xC3\xA0 f:"},
        // 1 / 2^(2^31 - 1): nothing, so the exposure time is taken.
        {"ShutterToZero", {{37377, {kMax, 1}}, {33434, {1, 250}}}, 100, " - Vitesse:  1/250e \xC3\xA0 f:"},
        {"ShutterTinyApex", {{37377, {1, kMax}}}, 100, " - Vitesse:  1/1e \xC3\xA0 f:"},
        {"LongestExposure", {{33434, {kMax, 1}}}, 100, " - Vitesse:  2147483647s \xC3\xA0 f:"},
        // 1/2147483647 s rounds to 0 at 5 decimals: no exposure.
        {"ShortestExposure", {{33434, {1, kMax}}}, 100, " - Vitesse:  <inconnu> \xC3\xA0 f:"},
        {"NegativeExposure", {{33434, {kMin, 1}}}, 100, " - Vitesse:  <inconnu> \xC3\xA0 f:"},
        // 1.4142^(2^31 - 1): an infinite aperture, and an infinite maximum.
        {"ApertureToInfinity",
         {{37378, {kMax, 1}}, {37381, {kMax, 1}}, {33437, {28, 10}}},
         100,
         " \xC3\xA0 f: - 100 ISO"},
        {"ApertureToZero", {{37378, {kMin, 1}}, {33437, {28, 10}}}, 100, " \xC3\xA0 f:2.8 - 100 ISO"},
        {"LongestFocalLength", {{37386, {kMax, 1}}}, 100, "Focale: 2147483647 mm."},
        {"SmallestBias", {{37380, {kMin, 1}}}, 100, " - Bias : -2147483648"},
        {"LargestIso", {}, 65535, " - 65535 ISO"},
    };
}

class ExtremeValuesTest : public ::testing::TestWithParam<Extreme> {};

void ExpectClean(const std::string& caption) {
    for (const char* bad : {"inf", "nan", "NaN", "1/0", "e+", "e-0"}) {
        EXPECT_EQ(caption.find(bad), std::string::npos) << "\"" << bad << "\" in " << caption;
    }
}

// Every value of the JSON record is a string, a finite number or null.
void ExpectCleanJson(const std::string& json) {
    static const std::regex bad(R"(:\s*-?(inf|nan|Infinity|NaN)\b)", std::regex::icase);
    EXPECT_FALSE(std::regex_search(json, bad)) << json;
}

TEST_P(ExtremeValuesTest, CaptionAndJsonStayClean) {
    Scratch scratch;
    const auto path = scratch.Write("extreme.jpg", Picture(GetParam()));
    const metadata::FileRef file(path);
    const auto record = metadata::ReadExif(file);
    ASSERT_FALSE(record.Failed()) << ErrorOf(record);
    EXPECT_EQ(record.values.model, "Extreme");

    const std::string plain =
        intake::ComposeCaption(record.values, "extreme.jpg", {intake::CaptionForm::Plain, false, {}});
    ExpectClean(plain);
    EXPECT_NE(plain.find(GetParam().plainPiece), std::string::npos) << plain;
    ExpectClean(intake::ComposeCaption(record.values, "extreme.jpg", {intake::CaptionForm::BBcode, true, "http://x/"}));

    // The tool's JSON: numbers that JSON can hold.
    const velmora::testing::ProcessResult run =
        velmora::testing::RunProcess(VELMORA_CAPTION_TOOL, {"--json", path.string()});
    EXPECT_TRUE(run.exited && run.status == 0) << run.status << " " << run.err;
    const std::string& json = run.out;
    ASSERT_FALSE(json.empty());
    ExpectCleanJson(json);
}

INSTANTIATE_TEST_SUITE_P(Ranges,
                         ExtremeValuesTest,
                         ::testing::ValuesIn(Extremes()),
                         [](const ::testing::TestParamInfo<Extreme>& param) { return param.param.name; });

}  // namespace
}  // namespace velmora::hostile
