#include "JsonWriter.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>
#include <variant>

#include "metadata/TextEncoding.h"

namespace velmora::tool {

namespace {

// How the bytes from 0x80 on of a text are taken.
enum class High {
    Utf8,    // as UTF-8, as they are
    Latin1,  // each the code point of the same number, written as its two UTF-8 bytes
    Ask,     // as UTF-8 when the whole text is valid UTF-8, else as Latin-1
};

// The bytes that the string literal's loop stops at: those escaped (controls,
// quote, backslash) and those from 0x80 on; every other byte is copied as it is.
constexpr std::array<bool, 256> kLooked = [] {
    std::array<bool, 256> looked{};
    for (std::size_t c = 0; c < looked.size(); ++c) looked[c] = c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
    return looked;
}();

// The string literal of text. Runs that need no escape go to the output as
// they are, without a copy. With High::Ask the text's encoding is asked
// for only when a byte from 0x80 on shows up: a text of plain ASCII (nearly
// every key and value) is read once.
void WriteString(Output& out, std::string_view text, High high) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.Put('"');
    std::size_t plainStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!kLooked[c]) continue;
        if (c >= 0x80 && high == High::Ask) high = metadata::IsValidUtf8(text) ? High::Utf8 : High::Latin1;
        if (c >= 0x80 && high == High::Utf8) continue;
        out.Append(text.substr(plainStart, i - plainStart));
        plainStart = i + 1;
        switch (c) {
        case '"': out.Append("\\\""); break;
        case '\\': out.Append("\\\\"); break;
        case '\b': out.Append("\\b"); break;
        case '\f': out.Append("\\f"); break;
        case '\n': out.Append("\\n"); break;
        case '\r': out.Append("\\r"); break;
        case '\t': out.Append("\\t"); break;
        default:
            if (c >= 0x80) {
                out.Put(static_cast<char>(0xC0 | (c >> 6)));
                out.Put(static_cast<char>(0x80 | (c & 0x3F)));
            } else {
                out.Append("\\u00");
                out.Put(kHex[c >> 4]);
                out.Put(kHex[c & 0x0F]);
            }
        }
    }
    out.Append(text.substr(plainStart));
    out.Put('"');
}

}  // namespace

void WriteJsonString(Output& out, std::string_view utf8) { WriteString(out, utf8, High::Utf8); }

void WriteJsonText(Output& out, std::string_view bytes) { WriteString(out, bytes, High::Ask); }

void WriteJsonNumber(Output& out, double value) {
    if (!std::isfinite(value)) {
        out.Append("null");
        return;
    }
    // Whole numbers below 10,000 (most of a record: 0, 72, 100, 3888) are
    // written as their digits, as the shortest form writes them; 10,000 and
    // more may come out shorter with an exponent ("1e+05") and take the
    // general way, as do -0 and every fraction.
    if (value > -10000.0 && value < 10000.0 && value == std::trunc(value) && !(value == 0 && std::signbit(value))) {
        char digits[8];
        const auto whole = std::to_chars(digits, digits + sizeof digits, static_cast<int>(value));
        out.Append(std::string_view(digits, static_cast<std::size_t>(whole.ptr - digits)));
        return;
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (result.ec != std::errc()) {
        out.Append("null");
        return;
    }
    out.Append(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

namespace {

// What leads each field's value in a record: the label's string literal and
// ": ", after ", " from the second field on. Made once: the labels are the
// same in every record.
const std::array<std::string, kPrintedFields.size()>& FieldLeads() {
    static const std::array<std::string, kPrintedFields.size()> leads = [] {
        std::array<std::string, kPrintedFields.size()> made;
        Output out;
        for (std::size_t i = 0; i < kPrintedFields.size(); ++i) {
            if (i > 0) out.Append(", ");
            WriteJsonText(out, kPrintedFields[i].label);
            out.Append(": ");
            made[i] = out.Take();
        }
        return made;
    }();
    return leads;
}

}  // namespace

void WriteJsonRecord(Output& out, const metadata::ReadResult& read) {
    const std::array<std::string, kPrintedFields.size()>& leads = FieldLeads();
    out.Put('{');
    for (std::size_t i = 0; i < kPrintedFields.size(); ++i) {
        const PrintedField& field = kPrintedFields[i];
        out.Append(leads[i]);
        if (read.error) {
            out.Append("\"\"");
        } else if (const auto* number = std::get_if<double metadata::ExifRecord::*>(&field.value)) {
            WriteJsonNumber(out, read.values.**number);
        } else {
            WriteJsonText(out, read.values.*std::get<std::string metadata::ExifRecord::*>(field.value));
        }
    }
    if (read.error) {
        out.Append(", ");
        WriteJsonText(out, kErrorLabel);
        out.Append(": ");
        WriteJsonText(out, metadata::Message(*read.error));
    }
    out.Put('}');
}

}  // namespace velmora::tool
