#include "intake/CaptionComposer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <system_error>
#include <utility>

#include "metadata/AsciiText.h"
#include "metadata/FileRef.h"
#include "metadata/ReadExif.h"
#include "metadata/TextEncoding.h"

namespace velmora::intake {

namespace {

using metadata::BytesToUtf8;

constexpr std::string_view kFontOpen = "[font=Trebuchet Ms][color=#666666]";
constexpr std::string_view kFontClose = "[/color][/font]";
constexpr std::string_view kSpanOpen = "<span style=\"font-family:'Trebuchet MS';color:#666666\">";
constexpr std::string_view kSpanClose = "</span>";

// The words of one language's caption (UTF-8).
struct Words {
    std::string_view name;     // the name line's label
    std::string_view camera;   // the settings line's label
    std::string_view shutter;  // the shutter's label
    std::string_view joiner;   // between the shutter and the aperture
    std::string_view focal;
    std::string_view lens;
    std::string_view bias;
    std::string_view flash;
    std::string_view unknown;  // a value that the picture lacks
};

constexpr Words kFrench{"Nom de l'image:",
                        "Appareil:",
                        "Vitesse:",
                        "\xC3\xA0",  // à
                        "Focale:",
                        "Objectif:",
                        "Bias :",
                        "Flash : ",
                        "<inconnu>"};
constexpr Words kEnglish{
    "Image name:", "Camera:", "Shutter:", "at", "Focal length:", "Lens:", "Exposure bias:", "Flash:", "<unknown>"};
constexpr Words kGerman{"Bildname:",
                        "Kamera:",
                        "Belichtungszeit:",
                        "bei",
                        "Brennweite:",
                        "Objektiv:",
                        "Belichtungskorrektur:",
                        "Blitz:",
                        "<unbekannt>"};
constexpr Words kSpanish{"Nombre de la imagen:",
                         "C\xC3\xA1mara:",  // Cámara
                         "Velocidad:",
                         "a",
                         "Focal:",
                         "Objetivo:",
                         "Compensaci\xC3\xB3n:",  // Compensación
                         "Flash:",
                         "<desconocido>"};
constexpr Words kItalian{"Nome dell'immagine:",
                         "Fotocamera:",
                         "Tempo:",
                         "a",
                         "Focale:",
                         "Obiettivo:",
                         "Compensazione:",
                         "Flash:",
                         "<sconosciuto>"};

const Words& WordsOf(CaptionLanguage language) {
    switch (language) {
    case CaptionLanguage::French: break;
    case CaptionLanguage::English: return kEnglish;
    case CaptionLanguage::German: return kGerman;
    case CaptionLanguage::Spanish: return kSpanish;
    case CaptionLanguage::Italian: return kItalian;
    }
    return kFrench;
}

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

// Aperture and focal length: the mask under comma settings, then
// TrimZeroFraction, and the decimal comma written as a full stop. A missing
// value (0, or not a finite number) comes out empty.
std::string OpticsNumber(double value) {
    if (!std::isfinite(value)) return {};
    std::string text = TrimZeroFraction(MaskOneDecimal(value, ','));
    std::replace(text.begin(), text.end(), ',', '.');
    return text;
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

// Markdown: a backslash before each character that could start or end an
// emphasis, a link, an image, an HTML tag or a table cell, and before a "#"
// that begins the value (a heading).
std::string MarkdownEscaped(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 8);
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (std::string_view("\\*_[]<>!|").find(c) != std::string_view::npos || (c == '#' && i == 0)) {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    return out;
}

// The text with each character of the table written as the table says.
std::string Replaced(std::string_view text, std::initializer_list<std::pair<char, std::string_view>> table) {
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        const auto* found =
            std::find_if(table.begin(), table.end(), [c](const auto& entry) { return entry.first == c; });
        if (found != table.end()) {
            out += found->second;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string HtmlEscaped(std::string_view value) {
    return Replaced(value, {{'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&#39;"}});
}

// The address of a Markdown image: its blanks and parentheses, which would
// end the link, percent-encoded.
std::string MarkdownAddress(std::string_view address) {
    return Replaced(address, {{' ', "%20"}, {'(', "%28"}, {')', "%29"}});
}

// What ends a line that another line follows.
std::string_view LineEnd(CaptionForm form) {
    switch (form) {
    case CaptionForm::Plain:
    case CaptionForm::BBcode: break;
    case CaptionForm::Markdown: return "  \r";  // a hard line break
    case CaptionForm::Html: return "<br>\r";
    }
    return "\r";
}

// One line of a caption, written in a form: labels in bold (in the tagged
// forms), values escaped for the form, the rest as it is.
class Line {
public:
    explicit Line(CaptionForm form) : form_(form) {}

    Line& Text(std::string_view text) {
        text_ += text;
        return *this;
    }
    Line& Label(std::string_view label) {
        switch (form_) {
        case CaptionForm::Plain: text_ += label; break;
        case CaptionForm::BBcode: text_.append("[b]").append(label).append("[/b]"); break;
        case CaptionForm::Markdown: {
            // A blank at the end of a bold piece moves after it: "**x **" is
            // no emphasis in CommonMark.
            const std::size_t end = label.find_last_not_of(' ') + 1;
            text_.append("**").append(label.substr(0, end)).append("**").append(label.substr(end));
            break;
        }
        case CaptionForm::Html: text_.append("<b>").append(label).append("</b>"); break;
        }
        return *this;
    }
    Line& Value(std::string_view value) {
        switch (form_) {
        case CaptionForm::Plain:
        case CaptionForm::BBcode: text_ += value; break;
        case CaptionForm::Markdown: text_ += MarkdownEscaped(value); break;
        case CaptionForm::Html: text_ += HtmlEscaped(value); break;
        }
        return *this;
    }

    // The line in its form's font and colour, where the form has them.
    std::string Finished() const {
        switch (form_) {
        case CaptionForm::Plain:
        case CaptionForm::Markdown: break;
        case CaptionForm::BBcode: return std::string(kFontOpen) + text_ + std::string(kFontClose);
        case CaptionForm::Html: return std::string(kSpanOpen) + text_ + std::string(kSpanClose);
        }
        return text_;
    }

private:
    CaptionForm form_;
    std::string text_;
};

// The picture line: the picture's address, made of the base address and the
// file name, in the form's own way of showing a picture.
std::string PictureLine(CaptionForm form, std::string_view baseUrl, std::string_view name) {
    const std::string address = std::string(baseUrl) + std::string(name);
    switch (form) {
    case CaptionForm::Plain: break;
    case CaptionForm::BBcode: return "[img]" + address + "[/img]";
    case CaptionForm::Markdown: return "![" + MarkdownEscaped(name) + "](" + MarkdownAddress(address) + ")";
    case CaptionForm::Html: return "<img src=\"" + HtmlEscaped(address) + "\" alt=\"" + HtmlEscaped(name) + "\">";
    }
    return {};
}

// The shutter piece. French: a fraction of a second with its "e", a longer
// exposure in seconds ("4s"), each after a blank. The other languages: the
// fraction or the seconds followed by " s". A missing exposure (0,
// negative, not a finite number) is unknown.
void AddShutter(Line& line, double exposure, bool french, std::string_view unknown) {
    if (french) line.Text(" ");
    std::string text;
    if (std::isfinite(exposure) && exposure > 0) {
        if (exposure > 1) {
            text = ShortDecimal(exposure);
        } else if (const double denominator = std::round(1.0 / exposure); std::isfinite(denominator)) {
            text = "1/";
            AppendWhole(text, denominator);
            if (french) text += 'e';
        }
    }
    if (text.empty()) {
        line.Value(unknown);
        return;
    }
    line.Text(text);
    line.Text(french ? (exposure > 1 ? "s" : "") : " s");
}

constexpr std::array<std::pair<CaptionForm, std::string_view>, 4> kFormNames{{
    {CaptionForm::Plain, "plain"},
    {CaptionForm::BBcode, "bbcode"},
    {CaptionForm::Markdown, "markdown"},
    {CaptionForm::Html, "html"},
}};

constexpr std::array<std::pair<CaptionLanguage, std::string_view>, 5> kLanguageNames{{
    {CaptionLanguage::French, "fr"},
    {CaptionLanguage::English, "en"},
    {CaptionLanguage::German, "de"},
    {CaptionLanguage::Spanish, "es"},
    {CaptionLanguage::Italian, "it"},
}};

template <typename T, std::size_t N>
std::string_view NameOf(const std::array<std::pair<T, std::string_view>, N>& names, T value) {
    for (const auto& [held, name] : names) {
        if (held == value) return name;
    }
    return {};
}

template <typename T, std::size_t N>
std::optional<T> Named(const std::array<std::pair<T, std::string_view>, N>& names, std::string_view name) {
    for (const auto& [value, held] : names) {
        if (metadata::EqualsIgnoringAsciiCase(held, name)) return value;
    }
    return std::nullopt;
}

}  // namespace

std::string_view FormName(CaptionForm form) { return NameOf(kFormNames, form); }
std::optional<CaptionForm> FormNamed(std::string_view name) { return Named(kFormNames, name); }
std::string_view LanguageName(CaptionLanguage language) { return NameOf(kLanguageNames, language); }
std::optional<CaptionLanguage> LanguageNamed(std::string_view name) { return Named(kLanguageNames, name); }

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
    const CaptionForm form = options.form;
    const bool french = options.language == CaptionLanguage::French;
    const Words& words = WordsOf(options.language);
    const std::string model = BytesToUtf8(record.model);
    const std::string maker = BytesToUtf8(record.manufacturer);
    const std::string flash = BytesToUtf8(record.flash);
    const std::string lens = options.withLens ? BytesToUtf8(record.lens) : std::string();
    const std::string name = BytesToUtf8(fileName);
    const std::int32_t iso = WholeNumber(record.isoRating);

    Line nameLine(form);
    nameLine.Label(words.name).Text(" ").Value(name);

    Line settings(form);
    settings.Label(words.camera).Text(" ").Value(model);
    if (!maker.empty() && !ContainsIgnoringLatin1Case(model, maker)) settings.Text(" (").Value(maker).Text(")");
    settings.Text(" - ").Label(words.shutter).Text(" ");
    AddShutter(settings, record.shutterSpeed, french, words.unknown);
    settings.Text(" ").Label(words.joiner).Text(french ? " f:" : " f/").Text(OpticsNumber(record.aperture));
    // The ISO rating: after its number in French, before it elsewhere.
    settings.Text(french ? " - " : " - ISO ");
    if (iso != 0) {
        char buffer[16];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, iso);
        settings.Text(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
    } else {
        settings.Value(words.unknown);
    }
    settings.Text(french ? " ISO - " : " - ").Label(words.focal).Text(" ").Text(OpticsNumber(record.focalLength));
    settings.Text(" mm.");
    if (!lens.empty()) settings.Text(" - ").Label(words.lens).Text(" ").Value(lens);
    if (std::isfinite(record.exposureBias)) {
        const std::string bias = ShortDecimal(record.exposureBias);
        if (bias != "0") settings.Text(" - ").Label(words.bias).Text(" ").Text(bias);
    }
    if (!flash.empty() && !metadata::EqualsIgnoringAsciiCase(flash, "No")) {
        // The French label holds its blank, inside the bold.
        settings.Text(" - ").Label(words.flash).Text(french ? "" : " ").Value(flash);
    }

    std::string caption = nameLine.Finished();
    caption += LineEnd(form);
    caption += settings.Finished();
    // In French every comma becomes a full stop, but for the picture line,
    // whose address must still reach the picture.
    if (french) std::replace(caption.begin(), caption.end(), ',', '.');

    if (form != CaptionForm::Plain && options.withUrl && !options.baseUrl.empty()) {
        caption.insert(0, PictureLine(form, BytesToUtf8(options.baseUrl), name) + std::string(LineEnd(form)));
    }
    return caption;
}

std::string JoinCaptions(const std::vector<std::string>& captions, CaptionForm form) {
    std::string text;
    for (const std::string& caption : captions) {
        if (!text.empty()) {
            text += LineEnd(form);
            text += form == CaptionForm::Html ? "<br>\r" : "\r";
        }
        text += caption;
    }
    return text;
}

Caption CaptionOf(const metadata::ReadResult& read, std::string_view fileName, const CaptionOptions& options) {
    if (read.error) return {"Error: " + std::string(metadata::Message(*read.error)), read.error};
    return {ComposeCaption(read.values, fileName, options), std::nullopt};
}

Caption CaptionForFile(const metadata::FileRef& file, const CaptionOptions& options) {
    return CaptionOf(metadata::ReadExif(file), file.Name(), options);
}

}  // namespace velmora::intake
