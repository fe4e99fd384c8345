/*
 * Checks a strict UTF-8 validator and a converter that keeps valid UTF-8 and otherwise reads the
 * whole text as Latin-1. Tables cover the edges of both, then two loops test the converter more
 * widely, first on each single byte value and then on random texts. Those loops use the validator
 * to judge the converter's output, so a failure in the validity table should be looked at first.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

#include "metadata/TextEncoding.h"

namespace {

using velmora::metadata::BytesToUtf8;
using velmora::metadata::IsValidUtf8;

// Takes ints because values above 0x7F in a braced list would not convert to a signed char without
// a cast. Zero bytes are kept, since each value is pushed on its own.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

struct Utf8Case {
    const char* what;
    std::string bytes;
    bool valid;
};

class Utf8Validity : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Validity, IsStrict) { EXPECT_EQ(IsValidUtf8(GetParam().bytes), GetParam().valid) << GetParam().what; }

// Many cases sit in pairs on either side of a limit. E0 A0 80 is U+0800, the lowest code point
// that needs three bytes, while E0 9F BF would decode to U+07FF, which fits in two, so it must be
// refused.
INSTANTIATE_TEST_SUITE_P(
    Table,
    Utf8Validity,
    ::testing::Values(Utf8Case{"empty", "", true},
                      Utf8Case{"ASCII", "Canon EOS 20D", true},
                      Utf8Case{"NUL byte", std::string("a\0b", 3), true},
                      Utf8Case{"e acute", Bytes({0xC3, 0xA9}), true},
                      Utf8Case{"lowest two-byte U+0080", Bytes({0xC2, 0x80}), true},
                      Utf8Case{"lowest three-byte U+0800", Bytes({0xE0, 0xA0, 0x80}), true},
                      Utf8Case{"U+FFFF", Bytes({0xEF, 0xBF, 0xBF}), true},
                      Utf8Case{"last before surrogates U+D7FF", Bytes({0xED, 0x9F, 0xBF}), true},
                      Utf8Case{"first after surrogates U+E000", Bytes({0xEE, 0x80, 0x80}), true},
                      Utf8Case{"lowest four-byte U+10000", Bytes({0xF0, 0x90, 0x80, 0x80}), true},
                      Utf8Case{"emoji U+1F600", Bytes({0xF0, 0x9F, 0x98, 0x80}), true},
                      Utf8Case{"highest U+10FFFF", Bytes({0xF4, 0x8F, 0xBF, 0xBF}), true},
                      Utf8Case{"overlong slash C0 AF", Bytes({0xC0, 0xAF}), false},
                      Utf8Case{"overlong C1 BF", Bytes({0xC1, 0xBF}), false},
                      Utf8Case{"overlong three-byte E0 80 AF", Bytes({0xE0, 0x80, 0xAF}), false},
                      Utf8Case{"overlong three-byte E0 9F BF", Bytes({0xE0, 0x9F, 0xBF}), false},
                      Utf8Case{"overlong four-byte F0 8F BF BF", Bytes({0xF0, 0x8F, 0xBF, 0xBF}), false},
                      Utf8Case{"high surrogate U+D800", Bytes({0xED, 0xA0, 0x80}), false},
                      Utf8Case{"low surrogate U+DFFF", Bytes({0xED, 0xBF, 0xBF}), false},
                      Utf8Case{"above U+10FFFF", Bytes({0xF4, 0x90, 0x80, 0x80}), false},
                      Utf8Case{"F5 lead", Bytes({0xF5, 0x80, 0x80, 0x80}), false},
                      Utf8Case{"FF byte", Bytes({0xFF}), false},
                      Utf8Case{"lone continuation", Bytes({0x80}), false},
                      Utf8Case{"Latin-1 e acute", "caf\xE9", false},
                      Utf8Case{"truncated two-byte", Bytes({0x41, 0xC3}), false},
                      Utf8Case{"truncated four-byte", Bytes({0xF0, 0x9F, 0x98}), false},
                      Utf8Case{"continuation replaced by ASCII", Bytes({0xE2, 0x82, 0x41}), false},
                      Utf8Case{"second byte not continuation", Bytes({0xC3, 0x28}), false}));

struct ConversionCase {
    const char* what;
    std::string bytes;
    std::string utf8;
};

class BytesConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(BytesConversion, ValidUtf8KeptElseLatin1) {
    EXPECT_EQ(BytesToUtf8(GetParam().bytes), GetParam().utf8) << GetParam().what;
}

// A Latin-1 byte from 80 up becomes two bytes: E9 has the top bits 11 and the low six bits 29,
// giving C0+3 = C3 and 80+29 = A9. Bytes below 80 stay as they are, so the three-byte NUL case
// grows to four.
INSTANTIATE_TEST_SUITE_P(
    Table,
    BytesConversion,
    ::testing::Values(
        ConversionCase{"empty", "", ""},
        ConversionCase{"ASCII", "NIKON D70", "NIKON D70"},
        ConversionCase{"valid UTF-8 kept", "caf\xC3\xA9", "caf\xC3\xA9"},
        ConversionCase{"valid four-byte kept", Bytes({0xF0, 0x9F, 0x93, 0xB7}), Bytes({0xF0, 0x9F, 0x93, 0xB7})},
        ConversionCase{"Latin-1 e acute", "caf\xE9", "caf\xC3\xA9"},
        ConversionCase{"Latin-1 copyright sign", "\xA9 2004", "\xC2\xA9 2004"},
        ConversionCase{"Latin-1 y diaeresis", "\xFF", "\xC3\xBF"},
        ConversionCase{"C1 control 80", "\x80", "\xC2\x80"},
        // One invalid byte makes the whole text Latin-1, also its valid part.
        ConversionCase{"mixed", Bytes({0xC3, 0xA9, 0xE9}), Bytes({0xC3, 0x83, 0xC2, 0xA9, 0xC3, 0xA9})},
        ConversionCase{
            "surrogate bytes as Latin-1", Bytes({0xED, 0xA0, 0x80}), Bytes({0xC3, 0xAD, 0xC2, 0xA0, 0xC2, 0x80})},
        ConversionCase{"NUL kept", std::string("a\0\xE9", 3), std::string("a\0\xC3\xA9", 4)}));

TEST(BytesConversion, EverySingleByteBecomesItsCodePoint) {
    for (int b = 0; b < 256; ++b) {
        // The count constructor makes a one-byte text even for byte 0, where a C string would be
        // empty.
        const std::string out = BytesToUtf8(std::string(1, static_cast<char>(b)));
        ASSERT_TRUE(IsValidUtf8(out)) << "byte " << b;
        std::uint32_t codePoint = 0;
        if (out.size() == 1) {
            codePoint = static_cast<unsigned char>(out[0]);
        } else {
            // Two bytes are enough, as the highest value, FF, lies below U+0800.
            ASSERT_EQ(out.size(), 2u) << "byte " << b;
            // Joins the five payload bits of the lead byte with the six of the continuation: C3 A9
            // gives 3 * 64 + 0x29 = 0xE9. The casts stop a signed char from being extended with
            // ones.
            codePoint =
                ((static_cast<unsigned char>(out[0]) & 0x1Fu) << 6) | (static_cast<unsigned char>(out[1]) & 0x3Fu);
        }
        EXPECT_EQ(codePoint, static_cast<std::uint32_t>(b));
    }
}

TEST(BytesConversion, AnyBytesGiveValidUtf8) {
    // The fixed seed makes a failing round repeatable with the same standard library; the
    // distributions may give other values in another one.
    std::mt19937 random(20241218);
    // Drawn as int because the standard does not allow char types for this distribution.
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<std::size_t> length(0, 24);
    for (int round = 0; round < 5000; ++round) {
        std::string bytes(length(random), '\0');
        for (char& c : bytes) c = static_cast<char>(byte(random));
        const std::string out = BytesToUtf8(bytes);
        ASSERT_TRUE(IsValidUtf8(out));
        if (IsValidUtf8(bytes)) {
            EXPECT_EQ(out, bytes);
        } else {
            // Pure ASCII is valid, so an invalid text holds at least one byte from 80 up. Each
            // such byte becomes two and no byte is dropped, so the output must be strictly longer.
            EXPECT_GT(out.size(), bytes.size());
        }
    }
}

}  // namespace
