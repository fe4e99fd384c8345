// 16- and 32-bit integers in either byte order, loaded from the bytes that a
// file holds.
#pragma once

#include <cstdint>

namespace velmora::metadata {

enum class ByteOrder : std::uint8_t { BigEndian, LittleEndian };

// The two bytes at p.
constexpr std::uint16_t Load16(const char* p, ByteOrder order) {
    const auto b0 = static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]));
    const auto b1 = static_cast<std::uint16_t>(static_cast<unsigned char>(p[1]));
    return static_cast<std::uint16_t>(order == ByteOrder::LittleEndian ? (b1 << 8 | b0) : (b0 << 8 | b1));
}

// The four bytes at p.
constexpr std::uint32_t Load32(const char* p, ByteOrder order) {
    const std::uint32_t first = Load16(p, order);
    const std::uint32_t second = Load16(p + 2, order);
    return order == ByteOrder::LittleEndian ? (second << 16 | first) : (first << 16 | second);
}

}  // namespace velmora::metadata
