// Letters and digits of the byte texts that files hold: ASCII letters
// compare without regard to case, every other byte (those above 127
// included) compares exactly.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmora::metadata {

constexpr char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whole-text comparison, ASCII letters ignoring case.
constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

// Value of a hexadecimal digit (either case), -1 for any other byte.
constexpr int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of the decimal number at the start of a text, as a number field
// reads it: blanks, an optional sign, digits with an optional fraction (at
// least one digit in all), an optional exponent. 0 when the text starts with
// none; beyond a double, infinity, and below the smallest one, 0.
double LeadingNumber(std::string_view text);
// Whether that number is 0, told from its digits (a number too small for a
// double is not 0).
bool LeadingNumberIsZero(std::string_view text);

}  // namespace velmora::metadata
