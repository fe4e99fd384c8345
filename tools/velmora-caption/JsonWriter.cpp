#include "JsonWriter.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <variant>

#include "metadata/TextEncoding.h"

namespace velmora::tool {

void AppendJsonString(std::string& out, std::string_view utf8) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t plainStart = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(utf8, plainStart, i - plainStart);
        plainStart = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 0x0F]);
        }
    }
    out.append(utf8, plainStart, utf8.size() - plainStart);
    out.push_back('"');
}

void AppendJsonText(std::string& out, std::string_view bytes) {
    if (metadata::IsValidUtf8(bytes)) {
        AppendJsonString(out, bytes);
    } else {
        AppendJsonString(out, metadata::BytesToUtf8(bytes));
    }
}

void AppendJsonNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // Whole numbers below 10,000 (most of a record: 0, 72, 100, 3888) are
    // written as their digits, as the shortest form writes them; 10,000 and
    // more may come out shorter with an exponent ("1e+05") and take the
    // general way, as do -0 and every fraction.
    if (value > -10000.0 && value < 10000.0 && value == std::trunc(value) && !(value == 0 && std::signbit(value))) {
        char digits[8];
        const auto whole = std::to_chars(digits, digits + sizeof digits, static_cast<int>(value));
        out.append(digits, whole.ptr);
        return;
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (result.ec != std::errc()) {
        out += "null";
        return;
    }
    out.append(buffer, result.ptr);
}

void AppendJsonRecord(std::string& out, const metadata::Dictionary& record) {
    out.push_back('{');
    bool first = true;
    for (const auto& [key, value] : record.Entries()) {
        if (!first) out += ", ";
        first = false;
        AppendJsonText(out, key);
        out += ": ";
        if (const double* number = std::get_if<double>(&value)) {
            AppendJsonNumber(out, *number);
        } else {
            AppendJsonText(out, std::get<std::string>(value));
        }
    }
    out.push_back('}');
}

}  // namespace velmora::tool
