// Bytes for building file contents in the tests.
#pragma once

#include <initializer_list>
#include <string>

namespace velmora::testing {

// Big-endian byte helpers for building file contents.
inline std::string Be16(unsigned value) {
    return {static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}
inline std::string Be32(unsigned long value) {
    return {static_cast<char>((value >> 24) & 0xFF), static_cast<char>((value >> 16) & 0xFF),
            static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}
inline std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(static_cast<unsigned char>(v)));
    return out;
}

}  // namespace velmora::testing
