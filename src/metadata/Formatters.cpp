/*
 * Turns the numeric codes and four-byte version texts of a picture's EXIF data into the words and
 * numbers of the record. Each code formatter pairs its code with one constant table, and Lookup
 * scans that table from the top. RecordOf calls them once the directory walks are over. Nothing
 * here is changed by a call, so the calls may come in any order.
 */
#include "metadata/Formatters.h"

#include <array>

namespace velmora::metadata {

namespace {

// The text views a string literal, which lets the tables be constexpr; Lookup makes the copy that
// the caller owns.
struct CodeText {
    std::int32_t code;
    std::string_view text;
};

template <std::size_t N>
std::string Lookup(const std::array<CodeText, N>& table, std::int32_t code) {
    for (const auto& entry : table) {
        if (entry.code == code) return std::string(entry.text);
    }
    // A code the table lacks gives the empty text, not an error. An absent tag arrives as 0
    // (flash: -1), so listing 0 in a table would give words to pictures without the tag.
    return {};
}

constexpr std::array<CodeText, 8> kOrientation{{
    {1, "Top left"},
    {2, "Top right"},
    {3, "Bottom right"},
    {4, "Bottom left"},
    {5, "Left top"},
    {6, "Right top"},
    {7, "Right bottom"},
    {8, "Left bottom"},
}};

// Shared by the picture's and the focal plane's resolution unit; 1 (no
// absolute unit) is not listed.
constexpr std::array<CodeText, 2> kResolutionUnit{{
    {2, "Inch"},
    {3, "Centimeter"},
}};

constexpr std::array<CodeText, 8> kExposureProgram{{
    {1, "Manual control"},
    {2, "Program normal"},
    {3, "Aperture priority"},
    {4, "Shutter priority"},
    {5, "Program creative"},
    {6, "Program action"},
    {7, "Portrait mode"},
    {8, "Landscape mode"},
}};

constexpr std::array<CodeText, 7> kMeteringMode{{
    {1, "Average"},
    {2, "Center weighted average"},
    {3, "spot"},
    {4, "Multi-spot"},
    {5, "Multi-segment"},
    {6, "Partial"},
    {255, "Other"},
}};

// The codes have gaps: 3 gives "Tungsten", while 4 gives the empty text.
constexpr std::array<CodeText, 11> kLightSource{{
    {1, "Daylight"},
    {2, "Fluorescent"},
    {3, "Tungsten"},
    {10, "Flash"},
    {17, "Standard light A"},
    {18, "Standard light B"},
    {19, "Standard light C"},
    {20, "D55"},
    {21, "D65"},
    {22, "D75"},
    {255, "Other"},
}};

// Only these four values of the flash bit field have words; -1 (no tag)
// and every other value give the empty text.
constexpr std::array<CodeText, 4> kFlash{{
    {0, "No"},
    {1, "Yes"},
    {5, "Yes, but return light not detected"},
    {7, "Yes, and return light detected"},
}};

// The reader widens the 16-bit field unsigned, so FF FF arrives as 65535 and matches 0xFFFF; it
// never arrives as -1.
constexpr std::array<CodeText, 2> kColorSpace{{
    {1, "sRGB"},
    {0xFFFF, "Uncalibrated"},
}};

constexpr std::array<CodeText, 1> kImageSensor{{
    {2, "One chip color area sensor"},
}};

}  // namespace

std::string EXIFOrientation(std::int32_t code) { return Lookup(kOrientation, code); }
std::string EXIFResUnit(std::int32_t code) { return Lookup(kResolutionUnit, code); }
std::string EXIFCCDResUnit(std::int32_t code) { return Lookup(kResolutionUnit, code); }
std::string EXIFExProgram(std::int32_t code) { return Lookup(kExposureProgram, code); }
std::string EXIFMeteringMode(std::int32_t code) { return Lookup(kMeteringMode, code); }
std::string EXIFLightSource(std::int32_t code) { return Lookup(kLightSource, code); }
std::string EXIFFlash(std::int32_t code) { return Lookup(kFlash, code); }
std::string EXIFColorSpace(std::int32_t code) { return Lookup(kColorSpace, code); }
std::string EXIFImageSensor(std::int32_t code) { return Lookup(kImageSensor, code); }

// All four bytes must match: "0210" gives 2.1, while "0220" or the empty text of an absent tag
// gives 0.
double EXIFVersion(std::string_view fourBytes) { return fourBytes == "0210" ? 2.1 : 0.0; }

double EXIFFlashVersion(std::string_view fourBytes) { return fourBytes == "0100" ? 1.0 : 0.0; }

}  // namespace velmora::metadata
