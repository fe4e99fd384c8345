/*
 * Reads a JSON text by recursive descent, in one pass from left to right. Value looks at the next
 * character and hands over to the reader for that kind, and the array and object readers come back
 * to Value for what they hold. They share pos_, the next byte to read, and error_. A reader that
 * cannot go on calls Fail and returns nothing, its callers pass that up at once, and Document
 * turns error_ and pos_ into the message.
 */
#include "Json.h"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace velmora::testing {

// Searches from the front, so with a duplicate name the first member wins. A value that is not an
// object gives nullptr. The pointer stays good as long as the object is neither changed nor
// destroyed.
const JsonValue* JsonValue::Find(std::string_view key) const {
    if (!IsObject()) return nullptr;
    for (const auto& [name, value] : Object()) {
        if (name == key) return &value;
    }
    return nullptr;
}

namespace {

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::optional<JsonValue> Document(std::string* error) {
        SkipBlanks();
        std::optional<JsonValue> value = Value(0);
        SkipBlanks();
        // Catches leftovers such as the second digit of "01", where the number ends after the 0.
        if (value && pos_ != text_.size()) Fail("text after the value");
        if (!error_.empty()) {
            if (error != nullptr) *error = error_ + " at byte " + std::to_string(pos_);
            return std::nullopt;
        }
        return value;
    }

private:
    void Fail(const std::string& what) {
        // Keeps the first message, the one nearest to the cause.
        if (error_.empty()) error_ = what;
    }
    // Tests with >= because an escape cut off right after its backslash moves pos_ one past the
    // size.
    bool AtEnd() const { return pos_ >= text_.size(); }
    // The '\0' at the end matches none of the characters looked for, so callers need no end check
    // of their own.
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    void SkipBlanks() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++pos_;
    }
    // Moves pos_ only on a match, so the caller can try another word at the same place.
    bool Literal(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    std::optional<JsonValue> Value(int depth) {
        // Bounds the recursion, and with it the stack. The outermost value has depth 0, so 65
        // nested arrays still parse, but a value inside the 65th does not.
        if (depth > 64) {
            Fail("nesting too deep");
            return std::nullopt;
        }
        const char c = Peek();
        if (c == '{') return ObjectValue(depth);
        if (c == '[') return ArrayValue(depth);
        if (c == '"') {
            auto s = StringValue();
            if (!s) return std::nullopt;
            return JsonValue{std::move(*s)};
        }
        if (Literal("null")) return JsonValue{nullptr};
        if (Literal("true")) return JsonValue{true};
        if (Literal("false")) return JsonValue{false};
        if (c == '-' || (c >= '0' && c <= '9')) return NumberValue();
        Fail("unexpected character");
        return std::nullopt;
    }

    // Checks the grammar by hand first, since from_chars takes forms that JSON forbids, such as
    // "1." or "inf", and converts the checked range afterwards.
    std::optional<JsonValue> NumberValue() {
        const std::size_t start = pos_;
        auto digits = [&] {
            std::size_t n = 0;
            while (Peek() >= '0' && Peek() <= '9') {
                ++pos_;
                ++n;
            }
            return n;
        };
        if (Peek() == '-') ++pos_;
        // A leading 0 has to stand alone before the point or exponent, so no further digits are
        // taken here.
        if (Peek() == '0') {
            ++pos_;
        } else if (digits() == 0) {
            Fail("number without digits");
            return std::nullopt;
        }
        if (Peek() == '.') {
            ++pos_;
            if (digits() == 0) {
                Fail("no digit after the decimal point");
                return std::nullopt;
            }
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++pos_;
            if (Peek() == '+' || Peek() == '-') ++pos_;
            if (digits() == 0) {
                Fail("no digit in the exponent");
                return std::nullopt;
            }
        }
        double value = 0;
        // from_chars does not follow the locale, so the point is the decimal sign everywhere. A
        // number such as 1e999 is refused here as out of range.
        const auto result = std::from_chars(text_.data() + start, text_.data() + pos_, value);
        if (result.ec != std::errc() || result.ptr != text_.data() + pos_) {
            Fail("number out of range");
            return std::nullopt;
        }
        return JsonValue{value};
    }

    bool Hex4(std::uint32_t& out) {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = Peek();
            std::uint32_t digit = 0;
            if (c >= '0' && c <= '9') digit = static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') digit = static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') digit = static_cast<std::uint32_t>(c - 'A' + 10);
            else return false;
            out = out * 16 + digit;
            ++pos_;
        }
        return true;
    }

    // Writes one code point in one to four bytes. For 0xE9, 0xC0 | 3 gives 0xC3 and 0x80 | 0x29
    // gives 0xA9. The caller has ruled out surrogates.
    static void AppendUtf8(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }

    std::optional<std::string> StringValue() {
        ++pos_;  // the opening quote
        std::string out;
        while (true) {
            if (AtEnd()) {
                Fail("unterminated string");
                return std::nullopt;
            }
            // Unsigned, since a signed char from 0x80 up would be negative and be refused below as
            // a control character.
            const auto c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"') {
                ++pos_;
                return out;
            }
            if (c < 0x20) {
                Fail("raw control character in a string");
                return std::nullopt;
            }
            if (c != '\\') {
                out.push_back(static_cast<char>(c));
                ++pos_;
                continue;
            }
            ++pos_;
            // At the end of the text this is '\0', which falls to the unknown escape below.
            const char e = Peek();
            ++pos_;
            switch (e) {
                case '"': out.push_back('"'); break;
                case '\\': out.push_back('\\'); break;
                case '/': out.push_back('/'); break;
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case 'u': {
                    std::uint32_t cp = 0;
                    if (!Hex4(cp)) {
                        Fail("bad \\u escape");
                        return std::nullopt;
                    }
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        std::uint32_t low = 0;
                        if (!Literal("\\u") || !Hex4(low) || low < 0xDC00 || low > 0xDFFF) {
                            Fail("lone surrogate");
                            return std::nullopt;
                        }
                        // Each half carries ten bits. D83D and DE00 give 0x10000 + 0xF400 + 0x200
                        // = 0x1F600.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        Fail("lone surrogate");
                        return std::nullopt;
                    }
                    AppendUtf8(out, cp);
                    break;
                }
                default:
                    Fail("unknown escape");
                    return std::nullopt;
            }
        }
    }

    std::optional<JsonValue> ArrayValue(int depth) {
        ++pos_;
        JsonArray items;
        SkipBlanks();
        if (Peek() == ']') {
            ++pos_;
            return JsonValue{std::move(items)};
        }
        while (true) {
            SkipBlanks();
            auto item = Value(depth + 1);
            if (!item) return std::nullopt;
            items.push_back(std::move(*item));
            SkipBlanks();
            if (Peek() == ',') {
                ++pos_;
                // Back to the top, where a value must follow, so "[1,]" fails on its closing
                // bracket.
                continue;
            }
            if (Peek() == ']') {
                ++pos_;
                return JsonValue{std::move(items)};
            }
            Fail("expected , or ]");
            return std::nullopt;
        }
    }

    std::optional<JsonValue> ObjectValue(int depth) {
        ++pos_;
        JsonObject members;
        SkipBlanks();
        if (Peek() == '}') {
            ++pos_;
            return JsonValue{std::move(members)};
        }
        while (true) {
            SkipBlanks();
            // Also refuses a comma before the closing brace, since after a comma the loop comes
            // back here.
            if (Peek() != '"') {
                Fail("expected a member name");
                return std::nullopt;
            }
            auto name = StringValue();
            if (!name) return std::nullopt;
            SkipBlanks();
            if (Peek() != ':') {
                Fail("expected :");
                return std::nullopt;
            }
            ++pos_;
            SkipBlanks();
            auto value = Value(depth + 1);
            if (!value) return std::nullopt;
            // Appended without a look at earlier names, so duplicates are kept, in their order.
            members.emplace_back(std::move(*name), std::move(*value));
            SkipBlanks();
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            if (Peek() == '}') {
                ++pos_;
                return JsonValue{std::move(members)};
            }
            Fail("expected , or }");
            return std::nullopt;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::string error_;
};

}  // namespace

// The parser reads text in place, but the strings in the result are copies and may outlive it. On
// success *error is left as it was.
std::optional<JsonValue> ParseJson(std::string_view text, std::string* error) {
    return Parser(text).Document(error);
}

}  // namespace velmora::testing
