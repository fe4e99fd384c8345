#include "intake/CaptionComposer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include "metadata/AsciiText.h"
#include "metadata/FileRef.h"
#include "metadata/ReadExif.h"
#include "metadata/TextEncoding.h"

namespace velmora::intake {

namespace {

using metadata::BytesToUtf8;

constexpr std::string_view kUnknown = "<inconnu>";
constexpr std::string_view kFontOpen = "[font=Trebuchet Ms][color=#666666]";
constexpr std::string_view kFontClose = "[/color][/font]";
// "à" as UTF-8 (U+00E0).
constexpr std::string_view kAgrave = "\xC3\xA0";

// Lower case for comparisons: ASCII letters, and the Latin-1 capitals
// U+00C0..U+00DE (but U+00D7, the multiplication sign), whose UTF-8 form is
// C3 80..C3 9E and whose small letters lie 0x20 further. The text is valid
// UTF-8, so C3 is always a lead byte here.
std::string FoldCase(std::string_view utf8) {
    std::string out(utf8);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c + 0x20);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            const auto next = static_cast<unsigned char>(out[i + 1]);
            if (next >= 0x80 && next <= 0x9E && next != 0x97) out[i + 1] = static_cast<char>(next + 0x20);
            ++i;
        }
    }
    return out;
}

// Whether the UTF-8 text holds needle, ASCII and Latin-1 letters ignoring case.
bool ContainsIgnoringLatin1Case(std::string_view haystack, std::string_view needle) {
    return FoldCase(haystack).find(FoldCase(needle)) != std::string::npos;
}

void AppendUnsigned(std::string& out, std::uint64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// A finite whole-valued double in plain decimal digits, without exponent.
void AppendWhole(std::string& out, double whole) {
    char buffer[400];  // DBL_MAX has 309 digits
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, whole, std::chars_format::fixed, 0);
    if (result.ec == std::errc()) out.append(buffer, result.ptr);
}

// A finite number rounded to one decimal, halves away from zero on the
// double as computed (v * 10).
struct Tenths {
    bool negative = false;
    std::string whole;  // digits of the integer part, "0" when it is 0
    char tenth = '0';
};

Tenths ToTenths(double value) {
    Tenths t;
    // From 2^53 on every double is a whole number: no fraction to round, and
    // v * 10 might not fit an integer.
    constexpr double kAllWhole = 9007199254740992.0;
    if (std::fabs(value) >= kAllWhole) {
        t.negative = value < 0;
        AppendWhole(t.whole, std::fabs(value));
        return t;
    }
    const double scaled = std::round(value * 10.0);
    const auto units = static_cast<std::uint64_t>(std::fabs(scaled));
    t.negative = units != 0 && scaled < 0;
    AppendUnsigned(t.whole, units / 10);
    t.tenth = static_cast<char>('0' + units % 10);
    return t;
}

// The mask "####.0": one decimal, no digit before the separator when the
// integer part is 0, no grouping.
std::string MaskOneDecimal(double value, char separator) {
    const Tenths t = ToTenths(value);
    std::string out;
    if (t.negative) out.push_back('-');
    if (t.whole != "0") out += t.whole;
    out.push_back(separator);
    out.push_back(t.tenth);
    return out;
}

// One decimal with a full stop, a zero fraction dropped, a leading zero
// kept: -0.33 -> "-0.3", 1 -> "1".
std::string ShortDecimal(double value) {
    const Tenths t = ToTenths(value);
    std::string out;
    if (t.negative) out.push_back('-');
    out += t.whole;
    if (t.tenth != '0') {
        out.push_back('.');
        out.push_back(t.tenth);
    }
    return out;
}

// Aperture and focal length: the mask under comma settings, then TrimZeroFraction.
// A missing value (0, or not a finite number) comes out empty.
std::string LensNumber(double value) {
    if (!std::isfinite(value)) return {};
    return TrimZeroFraction(MaskOneDecimal(value, ','));
}

// The ISO rating as a 32-bit whole number, 0 when it is not one.
std::int32_t WholeNumber(double value) {
    if (!std::isfinite(value)) return 0;
    const double rounded = std::round(value);
    if (rounded < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return 0;
    }
    return static_cast<std::int32_t>(rounded);
}

}  // namespace

std::string TrimZeroFraction(std::string_view text) {
    const std::size_t first = text.find(',');
    if (first == std::string_view::npos) {
        // No comma: the second field is empty and reads as 0, so the result
        // is the first field, the whole text.
        return std::string(text);
    }
    std::string_view second = text.substr(first + 1);
    second = second.substr(0, second.find(','));
    if (!metadata::LeadingNumberIsZero(second)) return std::string(text);
    return std::string(text.substr(0, first));
}

std::string ComposeCaption(const metadata::ExifRecord& record,
                           std::string_view fileName,
                           const CaptionOptions& options) {
    const bool bbcode = options.form == CaptionForm::BBcode;
    const std::string model = BytesToUtf8(record.model);
    const std::string maker = BytesToUtf8(record.manufacturer);
    const std::string flash = BytesToUtf8(record.flash);
    const std::string name = BytesToUtf8(fileName);
    const double exposure = record.shutterSpeed;
    const double aperture = record.aperture;
    const double focal = record.focalLength;
    const std::int32_t iso = WholeNumber(record.isoRating);
    const double bias = record.exposureBias;

    std::string caption;
    caption.reserve(320 + model.size() + maker.size() + flash.size() + 2 * name.size() + options.baseUrl.size());

    // The name line.
    if (bbcode) {
        caption += kFontOpen;
        caption += "[b]Nom de l'image:[/b] ";
        caption += name;
        caption += kFontClose;
    } else {
        caption += "Nom de l'image: ";
        caption += name;
    }
    caption += '\r';

    // The settings line.
    if (bbcode) {
        caption += kFontOpen;
        caption += "[b]Appareil:[/b] ";
    } else {
        caption += "Appareil: ";
    }
    caption += model;
    if (!maker.empty() && !ContainsIgnoringLatin1Case(model, maker)) {
        caption += " (";
        caption += maker;
        caption += ')';
    }

    caption += bbcode ? " - [b]Vitesse:[/b] " : " - Vitesse: ";
    // Exposures up to 1 s as a fraction of a second, longer ones in seconds;
    // a missing one (0, negative, not a finite number) as unknown. The
    // fraction's "e" goes only with a fraction.
    bool fraction = false;
    if (std::isfinite(exposure) && exposure > 0) {
        if (exposure > 1) {
            caption += ' ';
            caption += ShortDecimal(exposure);
            caption += 's';
        } else {
            const double denominator = std::round(1.0 / exposure);
            if (std::isfinite(denominator)) {
                caption += " 1/";
                AppendWhole(caption, denominator);
                fraction = true;
            } else {
                caption += ' ';
                caption += kUnknown;
            }
        }
    } else {
        caption += ' ';
        caption += kUnknown;
    }
    if (fraction) caption += 'e';
    caption += bbcode ? " [b]" : " ";
    caption += kAgrave;
    caption += bbcode ? "[/b] f:" : " f:";
    caption += LensNumber(aperture);

    caption += " - ";
    if (iso != 0) {
        char buffer[16];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, iso);
        caption.append(buffer, result.ptr);
    } else {
        caption += kUnknown;
    }
    caption += bbcode ? " ISO - [b]Focale:[/b] " : " ISO - Focale: ";
    caption += LensNumber(focal);
    caption += " mm.";

    if (std::isfinite(bias)) {
        const std::string biasText = ShortDecimal(bias);
        if (biasText != "0") {
            caption += bbcode ? " - [b]Bias :[/b] " : " - Bias : ";
            caption += biasText;
        }
    }
    if (!flash.empty() && !metadata::EqualsIgnoringAsciiCase(flash, "No")) {
        caption += bbcode ? " - [b]Flash : [/b]" : " - Flash : ";
        caption += flash;
    }
    if (bbcode) caption += kFontClose;

    // Every comma becomes a full stop, but for the "[img]" line, whose
    // address must still reach the picture.
    std::replace(caption.begin(), caption.end(), ',', '.');

    if (bbcode && options.withUrl && !options.baseUrl.empty()) {
        std::string line = "[img]";
        line += BytesToUtf8(options.baseUrl);
        line += name;
        line += "[/img]\r";
        caption.insert(0, line);
    }
    return caption;
}

Caption CaptionOf(const metadata::ReadResult& read, std::string_view fileName, const CaptionOptions& options) {
    if (read.error) return {"Error: " + std::string(metadata::Message(*read.error)), read.error};
    return {ComposeCaption(read.values, fileName, options), std::nullopt};
}

Caption CaptionForFile(const metadata::FileRef& file, const CaptionOptions& options) {
    return CaptionOf(metadata::ReadExif(file), file.Name(), options);
}

}  // namespace velmora::intake
