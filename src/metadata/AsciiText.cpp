#include "metadata/AsciiText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#if !(defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L)
#include <locale>
#include <sstream>
#include <string>
#endif

namespace velmora::metadata {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The parts of a leading number: where its digits and its exponent lie.
struct NumberParts {
    std::size_t start = 0;   // the sign or first digit
    std::size_t digits = 0;  // start of the digits after the sign
    std::size_t mantissaEnd = 0;
    std::size_t end = 0;  // exponent included
    bool found = false;
};

NumberParts Scan(std::string_view text) {
    NumberParts parts;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    parts.start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    parts.digits = i;
    std::size_t count = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++count;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++count;
    }
    if (count == 0) return parts;
    parts.found = true;
    parts.mantissaEnd = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t k = i + 1;
        if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
        if (k < text.size() && IsDigit(text[k])) {
            while (k < text.size() && IsDigit(text[k])) ++k;
            i = k;
        }
    }
    parts.end = i;
    return parts;
}

// Whether a number that a double cannot hold is too large (rather than too
// small): the place of its first significant digit, moved by its exponent,
// lies before the decimal point.
bool TooLarge(std::string_view mantissa, std::string_view exponent) {
    std::int64_t place = 0;  // digits before the point, from the first significant one
    bool significant = false;
    bool fraction = false;
    for (const char c : mantissa) {
        if (c == '.') {
            fraction = true;
        } else if (!significant && c == '0') {
            if (fraction) --place;
        } else {
            significant = true;
            if (!fraction) ++place;
        }
        if (significant && fraction) break;
    }
    std::int64_t shift = 0;
    bool negative = false;
    for (const char c : exponent) {
        if (c == '-') negative = true;
        if (IsDigit(c) && shift < 1'000'000'000) shift = shift * 10 + (c - '0');
    }
    return place + (negative ? -shift : shift) > 0;
}

// Reads number (digits, a point, an exponent: nothing else) as
// std::from_chars does. libc++ before 17 (as on older macOS) has no
// std::from_chars for floating point: the classic locale's stream reads the
// same text there, whatever the user's locale.
std::errc ReadDouble(std::string_view number, double& value) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    return std::from_chars(number.data(), number.data() + number.size(), value).ec;
#else
    std::istringstream in{std::string(number)};
    in.imbue(std::locale::classic());
    double parsed = 0.0;
    in >> parsed;
    // A well-formed number: only its size can fail it.
    if (in.fail()) return std::errc::result_out_of_range;
    value = parsed;
    return std::errc();
#endif
}

}  // namespace

double LeadingNumber(std::string_view text) {
    const NumberParts parts = Scan(text);
    if (!parts.found) return 0.0;
    const bool negative = text[parts.start] == '-';
    const std::string_view number = text.substr(parts.digits, parts.end - parts.digits);
    double value = 0.0;
    const std::errc result = ReadDouble(number, value);
    if (result == std::errc::result_out_of_range) {
        const std::string_view mantissa = text.substr(parts.digits, parts.mantissaEnd - parts.digits);
        const std::string_view exponent = text.substr(parts.mantissaEnd, parts.end - parts.mantissaEnd);
        value = TooLarge(mantissa, exponent) ? HUGE_VAL : 0.0;
    } else if (result != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

bool LeadingNumberIsZero(std::string_view text) {
    const NumberParts parts = Scan(text);
    if (!parts.found) return true;
    return text.substr(parts.digits, parts.mantissaEnd - parts.digits).find_first_of("123456789") ==
           std::string_view::npos;
}

}  // namespace velmora::metadata
