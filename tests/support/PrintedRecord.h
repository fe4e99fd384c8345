// A read's record as it is printed, for tests that look at a whole record:
// each value under its label, a failed read's values as empty texts.
#pragma once

#include <array>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "JsonWriter.h"
#include "metadata/MetadataRecord.h"

namespace velmora::testing {

using Value = std::variant<std::string, double>;

inline Value PrintedValue(const metadata::ReadResult& read, const tool::PrintedField& field) {
    if (read.error) return std::string();
    if (const auto* number = std::get_if<double metadata::ExifRecord::*>(&field.value)) return read.values.**number;
    return read.values.*std::get<std::string metadata::ExifRecord::*>(field.value);
}

// The value printed under label, or none when no value has that label.
inline std::optional<Value> PrintedValue(const metadata::ReadResult& read, std::string_view label) {
    for (const tool::PrintedField& field : tool::kPrintedFields) {
        if (field.label == label) return PrintedValue(read, field);
    }
    return std::nullopt;
}

// The 34 labels and values in their order.
inline std::vector<std::pair<std::string_view, Value>> PrintedValues(const metadata::ReadResult& read) {
    std::vector<std::pair<std::string_view, Value>> values;
    for (const tool::PrintedField& field : tool::kPrintedFields) {
        values.emplace_back(field.label, PrintedValue(read, field));
    }
    return values;
}

// A value for a test's message: a text quoted, a number in full.
inline std::string Describe(const Value& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return "\"" + *text + "\"";
    std::ostringstream out;
    out.precision(17);
    out << std::get<double>(value);
    return out.str();
}

// The read's message, or the empty text when it gave a record.
inline std::string ErrorOf(const metadata::ReadResult& read) {
    return read.error ? std::string(metadata::Message(*read.error)) : std::string();
}

// The whole record, a line per value (and the message), for comparing two reads.
inline std::string Dump(const metadata::ReadResult& read) {
    std::string out;
    for (const auto& [label, value] : PrintedValues(read)) out += std::string(label) + "=" + Describe(value) + "\n";
    if (read.error) out += "Error=" + ErrorOf(read) + "\n";
    return out;
}

}  // namespace velmora::testing
