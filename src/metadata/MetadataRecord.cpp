#include "metadata/MetadataRecord.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <charconv>
#include <cmath>
#include <system_error>

#include "metadata/AsciiText.h"

namespace velmora::metadata {

namespace {

bool SameKey(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a == b) return true;  // the usual case: spelt the same way
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

constexpr std::array<std::string_view, 34> kRecordKeys = {
    "Model",
    "Manufacturer",
    "Software",
    "Artist",
    "Copyright",
    "Date Time",
    "Date Time Original",
    "Date Time Digitized",
    "Horizontal Resolution",
    "Vertical Resolution",
    "Resolution Unit",
    "Orientation",
    "Width",
    "Height",
    "Shutter Speed",
    "Aperture",
    "Exposure Program",
    "Metering Mode",
    "Focal Length",
    "Subject Distance",
    "Light Source",
    "Flash",
    "ISO Rating",
    "Brightness",
    "Exposure Bias",
    "Maximum Aperture",
    "Horizontal CCD Resolution",
    "Vertical CCD Resolution",
    "CCD Resolution Unit",
    "Image Sensor Type",
    "Compressed Bits Per Pixel",
    "Color Space",
    "Version",
    "Flash Pix Version",
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A key's length and its first and last letters in lower case, in one
// number: two keys that are the same but for case have the same print.
constexpr std::uint32_t KeyPrint(std::string_view key) {
    if (key.empty()) return 0;
    const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(key.size(), 0xFFFF));
    return length << 16 | static_cast<std::uint32_t>(static_cast<unsigned char>(LowerAscii(key.front()))) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(LowerAscii(key.back())));
}

constexpr auto kRecordKeyPrints = [] {
    std::array<std::uint32_t, kRecordKeys.size()> prints{};
    for (std::size_t i = 0; i < kRecordKeys.size(); ++i) prints[i] = KeyPrint(kRecordKeys[i]);
    return prints;
}();

}  // namespace

bool Dictionary::HasKey(std::string_view key) const { return Lookup(key) != nullptr; }

std::size_t Dictionary::Find(std::string_view key) const {
    std::size_t from = 0;
    if (recordKeys_ && entries_.size() >= kRecordKeys.size()) {
        // The first entries are the record's keys, whose prints are known:
        // only a key with the same print can be the one asked for.
        const std::uint32_t print = KeyPrint(key);
        for (std::size_t i = 0; i < kRecordKeys.size(); ++i) {
            if (kRecordKeyPrints[i] == print && SameKey(entries_[i].first, key)) return i;
        }
        from = kRecordKeys.size();
    }
    for (std::size_t i = from; i < entries_.size(); ++i) {
        if (SameKey(entries_[i].first, key)) return i;
    }
    return entries_.size();
}

const Value* Dictionary::Lookup(std::string_view key) const {
    const std::size_t i = Find(key);
    return i < entries_.size() ? &entries_[i].second : nullptr;
}

void Dictionary::Set(std::string_view key, Value value) {
    // A record is mostly filled in its key order: the entry after the last
    // one set is tried first.
    std::size_t i = entries_.size();
    if (nextSet_ < entries_.size() && SameKey(entries_[nextSet_].first, key)) {
        i = nextSet_;
    } else {
        i = Find(key);
    }
    nextSet_ = i + 1;
    if (i < entries_.size()) {
        entries_[i].second = std::move(value);
        return;
    }
    entries_.emplace_back(std::string(key), std::move(value));
}

void Dictionary::SetTextAt(std::size_t index, std::string_view text) {
    Value& value = entries_[index].second;
    if (auto* held = std::get_if<std::string>(&value)) {
        held->assign(text);
    } else {
        value = std::string(text);
    }
    nextSet_ = index + 1;
}

void Dictionary::SetNumberAt(std::size_t index, double number) {
    entries_[index].second = number;
    nextSet_ = index + 1;
}

void Dictionary::Reserve(std::size_t count) { entries_.reserve(count); }

std::string Dictionary::Text(std::string_view key) const {
    const Value* value = Lookup(key);
    return value != nullptr ? ValueText(*value) : std::string();
}

double Dictionary::Number(std::string_view key) const {
    const Value* value = Lookup(key);
    return value != nullptr ? ValueNumber(*value) : 0.0;
}

const std::vector<std::string_view>& RecordKeys() {
    static const std::vector<std::string_view> keys(kRecordKeys.begin(), kRecordKeys.end());
    return keys;
}

Record& Info() {
    static Record info;
    return info;
}

void InitEXIFInfoDictionary() {
    Record& info = Info();
    // A record that nobody but the module holds is reset where it lies: no
    // caller can tell it from a new one, and its memory serves again.
    if (info && info.use_count() == 1 && info->recordKeys_ && info->entries_.size() >= kRecordKeys.size()) {
        auto& entries = info->entries_;
        {
            entries.resize(kRecordKeys.size());  // drops "Error" and any later key
            for (auto& entry : entries) {
                if (auto* text = std::get_if<std::string>(&entry.second)) {
                    text->clear();
                } else {
                    entry.second = std::string();
                }
            }
            info->nextSet_ = 0;
            return;
        }
    }
    // Otherwise a new record, copied from one built once.
    static const Dictionary reset = [] {
        Dictionary d;
        d.Reserve(kRecordKeys.size() + 1);  // room for "Error"
        for (const auto key : kRecordKeys) d.Set(key, std::string());
        d.recordKeys_.Set();
        return d;
    }();
    auto record = std::make_shared<Dictionary>();
    record->Reserve(kRecordKeys.size() + 1);
    *record = reset;
    info = std::move(record);
}

std::string ValueText(const Value& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    const double number = std::get<double>(value);
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
    return std::string(buffer.data(), result.ptr);
}

double ValueNumber(const Value& value) {
    if (const auto* number = std::get_if<double>(&value)) return *number;
    const std::string& text = std::get<std::string>(value);
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // A number starts with a digit, or a point followed by a digit.
    const bool startsNumber =
        i < text.size() && (IsDigit(text[i]) || (text[i] == '.' && i + 1 < text.size() && IsDigit(text[i + 1])));
    if (!startsNumber) return 0.0;
    double parsed = 0.0;
    const auto result = std::from_chars(text.data() + i, text.data() + text.size(), parsed,
                                        std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: infinity, or 0 for a
        // negative exponent.
        const auto e = text.find_first_of("eE", i);
        const bool tiny = e != std::string::npos && e + 1 < text.size() && text[e + 1] == '-';
        parsed = tiny ? 0.0 : HUGE_VAL;
    } else if (result.ec != std::errc()) {
        return 0.0;
    }
    return negative ? -parsed : parsed;
}

}  // namespace velmora::metadata
