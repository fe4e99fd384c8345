#include "metadata/Formatters.h"

#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "metadata/AsciiText.h"

namespace velmora::metadata {

namespace {

struct CodeText {
    std::int32_t code;
    std::string_view text;
};

template <std::size_t N>
std::string Lookup(const std::array<CodeText, N>& table, std::int32_t code) {
    for (const auto& entry : table) {
        if (entry.code == code) return std::string(entry.text);
    }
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

constexpr std::array<CodeText, 2> kColorSpace{{
    {1, "sRGB"},
    {0xFFFF, "Uncalibrated"},
}};

constexpr std::array<CodeText, 1> kImageSensor{{
    {2, "One chip color area sensor"},
}};

constexpr std::array<std::string_view, 12> kMonthNames{
    "January",
    "February",
    "March",
    "April",
    "May",
    "June",
    "July",
    "August",
    "September",
    "October",
    "November",
    "December",
};

// At least two digits ("00" mask): 5 -> "05", 12 -> "12"; a fraction is
// rounded to the nearest whole number, halves away from zero.
std::string TwoDigits(double value) {
    const double rounded = std::round(value);
    std::array<char, 400> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(rounded), std::chars_format::fixed, 0);
    std::string digits(buffer.data(), result.ptr);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    if (rounded < 0) digits.insert(0, 1, '-');
    return digits;
}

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

double EXIFVersion(std::string_view fourBytes) { return fourBytes == "0210" ? 2.1 : 0.0; }

double EXIFFlashVersion(std::string_view fourBytes) { return fourBytes == "0100" ? 1.0 : 0.0; }

std::string EXIFFormatDate(std::string_view exifDate) {
    if (exifDate.empty()) return {};

    std::string text(exifDate);
    for (char& c : text) {
        if (c == ':') c = ' ';
    }
    // Fields split at every single blank; a missing field is empty.
    std::array<std::string_view, 6> fields{};
    {
        const std::string_view all = text;
        std::size_t start = 0;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            const std::size_t blank = all.find(' ', start);
            if (blank == std::string_view::npos) {
                fields[f] = all.substr(start);
                break;
            }
            fields[f] = all.substr(start, blank - start);
            start = blank + 1;
        }
    }
    const std::string_view year = fields[0];
    const std::string_view day = fields[2];

    const double month = std::trunc(LeadingNumber(fields[1]));
    std::string_view monthName;
    if (month >= 1 && month <= 12) monthName = kMonthNames[static_cast<std::size_t>(month) - 1];

    double hour = LeadingNumber(fields[3]);
    std::string_view suffix = "am";
    if (hour > 11) {
        suffix = "pm";
        hour -= 12;
    }

    std::string result;
    result.reserve(40);
    result.append(day).append(" ").append(monthName).append(" ").append(year).append(", ");
    result.append(TwoDigits(hour)).append(":");
    result.append(TwoDigits(LeadingNumber(fields[4]))).append(":");
    result.append(TwoDigits(LeadingNumber(fields[5]))).append(" ").append(suffix);
    return result;
}

}  // namespace velmora::metadata
