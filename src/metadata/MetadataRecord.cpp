/*
 * Keeps a record as an ordered list of keys and values behind one shared Info(). ResetRecord fills
 * it with the fields of kRecordFields in table order; Set then replaces values, and Text and
 * Number read them back in either form.
 */
#include "metadata/MetadataRecord.h"

#include <array>
#include <charconv>

#include "metadata/AsciiText.h"

namespace velmora::metadata {

// A known key is held as the table's own view, not the caller's, whose characters may not live as
// long; another text is copied into own_.
Key::Key(std::string_view text) {
    if (text == kErrorKey) {
        static_ = kErrorKey;
        return;
    }
    for (const Field& field : kRecordFields) {
        if (field.key == text) {
            static_ = field.key;
            return;
        }
    }
    own_ = std::string(text);
}

// The pointer leads into entries_, so a Set that appends may invalidate it.
const Value* Dictionary::Lookup(std::string_view key) const {
    for (const auto& [held, value] : entries_) {
        if (EqualsIgnoringCase(held, key)) return &value;
    }
    return nullptr;
}

void Dictionary::Set(std::string_view key, Value value) {
    for (auto& [held, old] : entries_) {
        if (EqualsIgnoringCase(held, key)) {
            // The entry keeps its place and its key's spelling; a new key goes to the end.
            old = std::move(value);
            return;
        }
    }
    entries_.emplace_back(Key(key), std::move(value));
}

std::string Dictionary::Text(std::string_view key) const {
    const Value* value = Lookup(key);
    return value != nullptr ? ValueText(*value) : std::string();
}

double Dictionary::Number(std::string_view key) const {
    const Value* value = Lookup(key);
    return value != nullptr ? ValueNumber(*value) : 0.0;
}

const std::vector<std::string_view>& RecordKeys() {
    static const std::vector<std::string_view> keys = [] {
        std::vector<std::string_view> all;
        for (const Field& field : kRecordFields) all.push_back(field.key);
        return all;
    }();
    return keys;
}

Record& Info() {
    static Record info;
    return info;
}

void ResetRecord() {
    std::vector<Dictionary::Entry> entries;
    entries.reserve(kRecordFields.size() + 1);  // room for "Error"
    // Number fields start as empty text too, so ValueNumber must handle text for them.
    for (const Field& field : kRecordFields) entries.emplace_back(Key::Static(field.key), std::string());
    Info() = std::make_shared<Dictionary>(std::move(entries));
}

std::string ValueText(const Value& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    const double number = std::get<double>(value);
    std::array<char, 64> buffer{};
    // Without a precision, to_chars writes the shortest digits that read back as the same double:
    // 2.1 gives "2.1", 72.0 gives "72". It adds no NUL, so result.ptr marks the end.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
    return std::string(buffer.data(), result.ptr);
}

double ValueNumber(const Value& value) {
    if (const auto* number = std::get_if<double>(&value)) return *number;
    return LeadingNumber(std::get<std::string>(value));
}

}  // namespace velmora::metadata
