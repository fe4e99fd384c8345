// Letters and digits of the byte texts that files hold: ASCII letters
// compare without regard to case, every other byte (those above 127
// included) compares exactly.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmora::metadata {

constexpr char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whole-text comparison, ASCII letters ignoring case.
constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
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

}  // namespace velmora::metadata
