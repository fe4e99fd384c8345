/*
 * Checks functions that turn numeric codes into words and version texts into numbers. A
 * parameterised test runs once for each formatter in a set of tables, trying the codes listed for
 * it and then a shared set of probes, where an unlisted code must give the empty text. Two plain
 * tests follow: one pins chosen codes without going through the tables, the other runs both
 * version readers over the same texts. The tests share no state and can run in any order.
 */
#include "metadata/Formatters.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace velmora::metadata {
namespace {

using CodeFormatter = std::string (*)(std::int32_t);

struct TableCase {
    // Becomes the last part of the generated test name, so it must be unique among the tables and
    // hold only letters, digits or underscores.
    const char* name;
    CodeFormatter format;
    // Must be complete: a probed code missing here is expected to give the empty text, so a code
    // newly known to a formatter has to be added.
    std::map<std::int32_t, std::string> listed;
};

// Each table: every listed code gives its words, and every other code
// around and between them gives the empty text.
class CodeTableTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(CodeTableTest, ListedCodesGiveTheirWordsAllOthersNothing) {
    const auto& table = GetParam();
    for (const auto& [code, text] : table.listed) EXPECT_EQ(table.format(code), text) << "code " << code;
    // Probes outside the dense range below, around the 16-bit limits and at both ends of the
    // 32-bit range.
    std::vector<std::int32_t> probes = {-65536, -2,  -1,  0,    1,     2,     3,     4,         5,        6,
                                        7,      8,   9,   10,   11,    16,    17,    22,        23,       24,
                                        254,    255, 256, 1000, 65534, 65535, 65536, INT32_MIN, INT32_MAX};
    // Repeats some of the fixed probes, which only checks them twice.
    for (std::int32_t code = 0; code <= 300; ++code) probes.push_back(code);
    for (const std::int32_t code : probes) {
        // The probes are shared by the tables, so a code such as 2 is listed for ResolutionUnit
        // but must give nothing for ColorSpace.
        if (table.listed.count(code) != 0) continue;
        EXPECT_EQ(table.format(code), "") << "code " << code;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tables,
    CodeTableTest,
    ::testing::Values(
        TableCase{"Orientation",
                  EXIFOrientation,
                  {{1, "Top left"},
                   {2, "Top right"},
                   {3, "Bottom right"},
                   {4, "Bottom left"},
                   {5, "Left top"},
                   {6, "Right top"},
                   {7, "Right bottom"},
                   {8, "Left bottom"}}},
        TableCase{"ResolutionUnit", EXIFResUnit, {{2, "Inch"}, {3, "Centimeter"}}},
        TableCase{"CCDResolutionUnit", EXIFCCDResUnit, {{2, "Inch"}, {3, "Centimeter"}}},
        TableCase{"ExposureProgram",
                  EXIFExProgram,
                  {{1, "Manual control"},
                   {2, "Program normal"},
                   {3, "Aperture priority"},
                   {4, "Shutter priority"},
                   {5, "Program creative"},
                   {6, "Program action"},
                   {7, "Portrait mode"},
                   {8, "Landscape mode"}}},
        TableCase{"MeteringMode",
                  EXIFMeteringMode,
                  {{1, "Average"},
                   {2, "Center weighted average"},
                   {3, "spot"},
                   {4, "Multi-spot"},
                   {5, "Multi-segment"},
                   {6, "Partial"},
                   {255, "Other"}}},
        TableCase{"LightSource",
                  EXIFLightSource,
                  {{1, "Daylight"},
                   {2, "Fluorescent"},
                   {3, "Tungsten"},
                   {10, "Flash"},
                   {17, "Standard light A"},
                   {18, "Standard light B"},
                   {19, "Standard light C"},
                   {20, "D55"},
                   {21, "D65"},
                   {22, "D75"},
                   {255, "Other"}}},
        TableCase{
            "Flash",
            EXIFFlash,
            {{0, "No"}, {1, "Yes"}, {5, "Yes, but return light not detected"}, {7, "Yes, and return light detected"}}},
        TableCase{"ColorSpace", EXIFColorSpace, {{1, "sRGB"}, {65535, "Uncalibrated"}}},
        TableCase{"ImageSensor", EXIFImageSensor, {{2, "One chip color area sensor"}}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(FormattersTest, NamedEdgeCases) {
    EXPECT_EQ(EXIFOrientation(0), "");
    EXPECT_EQ(EXIFOrientation(9), "");
    EXPECT_EQ(EXIFResUnit(1), "");
    EXPECT_EQ(EXIFMeteringMode(3), "spot");
    EXPECT_EQ(EXIFLightSource(10), "Flash");
    EXPECT_EQ(EXIFLightSource(255), "Other");
    EXPECT_EQ(EXIFMeteringMode(255), "Other");
    // Codes match as whole values, not bit by bit: 9 has its lowest bit set, as 1 does, yet gives
    // nothing.
    for (const int code : {9, 16, 24, -1}) EXPECT_EQ(EXIFFlash(code), "") << code;
    EXPECT_EQ(EXIFColorSpace(65535), "Uncalibrated");
    // The low 16 bits of -1 equal 65535, so a formatter that narrowed its argument would wrongly
    // answer "Uncalibrated" here.
    EXPECT_EQ(EXIFColorSpace(-1), "");
}

TEST(FormattersTest, VersionTextsCompareWhole) {
    struct Case {
        std::string text;
        double exif;
        double flashPix;
    };
    // Only the exact four characters count: a shorter text, a trailing space or a trailing NUL
    // gives 0.0. The NUL is appended to a std::string because a plain literal would end at it.
    const std::vector<Case> cases = {
        {"0210", 2.1, 0.0},
        {"0220", 0.0, 0.0},
        {"0221", 0.0, 0.0},
        {"0100", 0.0, 1.0},
        {"0101", 0.0, 0.0},
        {"", 0.0, 0.0},
        {"021", 0.0, 0.0},
        {"02100", 0.0, 0.0},
        {"210", 0.0, 0.0},
        {"0210 ", 0.0, 0.0},
        {std::string("0210", 4) + '\0', 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Exact comparison without tolerance, so the result must be the same double as the
        // literal, such as 2.1.
        EXPECT_EQ(EXIFVersion(c.text), c.exif);
        EXPECT_EQ(EXIFFlashVersion(c.text), c.flashPix);
    }
}

}  // namespace
}  // namespace velmora::metadata
