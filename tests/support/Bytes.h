// Integers as the bytes of a file, in either byte order, for the tests that
// build file contents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace velmora::testing {

// The low `bytes` bytes of a value, most significant first (Be) or least
// significant first (Le).
inline std::string Be(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}
inline std::string Le(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}
inline std::string Be16(std::uint64_t value) { return Be(value, 2); }
inline std::string Be32(std::uint64_t value) { return Be(value, 4); }
inline std::string Le32(std::uint64_t value) { return Le(value, 4); }

// Overwrites the 2 or 4 bytes at `at` (a field that a test damages).
inline void SetBe16(std::string& bytes, std::size_t at, std::uint64_t value) { bytes.replace(at, 2, Be16(value)); }
inline void SetBe32(std::string& bytes, std::size_t at, std::uint64_t value) { bytes.replace(at, 4, Be32(value)); }
inline void SetLe32(std::string& bytes, std::size_t at, std::uint64_t value) { bytes.replace(at, 4, Le32(value)); }

inline std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(static_cast<unsigned char>(v)));
    return out;
}

// Appends integers in a chosen byte order.
class ByteWriter {
public:
    explicit ByteWriter(bool little) : little_(little) {}

    ByteWriter& U8(std::uint32_t v) { return Raw(Be(v, 1)); }
    ByteWriter& U16(std::uint32_t v) { return Raw(little_ ? Le(v, 2) : Be(v, 2)); }
    ByteWriter& U32(std::uint32_t v) { return Raw(little_ ? Le(v, 4) : Be(v, 4)); }
    ByteWriter& I32(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }
    ByteWriter& Raw(std::string_view raw) {
        bytes_.append(raw);
        return *this;
    }
    ByteWriter& Fill(std::size_t n, char c = '\0') {
        bytes_.append(n, c);
        return *this;
    }

    bool little() const { return little_; }
    std::size_t size() const { return bytes_.size(); }
    const std::string& bytes() const { return bytes_; }
    std::string Take() { return std::move(bytes_); }

private:
    bool little_;
    std::string bytes_;
};

}  // namespace velmora::testing
