// A strict JSON reader (RFC 8259) for checking the tool's output: it
// rejects anything that is not well-formed, and keeps object members in
// their order.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace velmora::testing {

struct JsonValue;
using JsonObject = std::vector<std::pair<std::string, JsonValue>>;
using JsonArray = std::vector<JsonValue>;

struct JsonValue {
    std::variant<std::nullptr_t, bool, double, std::string, JsonArray, JsonObject> v;

    bool IsNull() const { return std::holds_alternative<std::nullptr_t>(v); }
    bool IsNumber() const { return std::holds_alternative<double>(v); }
    bool IsString() const { return std::holds_alternative<std::string>(v); }
    bool IsObject() const { return std::holds_alternative<JsonObject>(v); }
    double Number() const { return std::get<double>(v); }
    const std::string& String() const { return std::get<std::string>(v); }
    const JsonObject& Object() const { return std::get<JsonObject>(v); }
    // The member named key of an object, or nullptr.
    const JsonValue* Find(std::string_view key) const;
};

// The value of a whole JSON text, or none with *error set.
std::optional<JsonValue> ParseJson(std::string_view text, std::string* error = nullptr);

}  // namespace velmora::testing
