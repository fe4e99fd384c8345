// The metadata record: a dictionary with text keys compared without regard
// to letter case, insertion order kept, values texts (raw bytes) or doubles;
// and the table of its 34 fields.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "metadata/Formatters.h"

namespace velmora::metadata {

using Value = std::variant<std::string, double>;

// The key of a failed read's message.
inline constexpr std::string_view kErrorKey = "Error";

// A record's key. The keys that the reader writes (the 34 fields' and
// "Error") are held as views of the program's own texts, any other key as a
// copy: a record is made at each read, and 13 of its 34 keys are too long
// to be held without an allocation. The reader benchmark shows the views
// paying.
class Key {
public:
    // Any key: a view when it is one of the reader's keys, else a copy.
    // Not explicit, nor the conversion back: a key is its text.
    Key(std::string_view text);
    // A key whose text lives as long as the program.
    static Key Static(std::string_view text) {
        Key key;
        key.static_ = text;
        return key;
    }

    std::string_view Text() const { return static_.data() != nullptr ? static_ : std::string_view(own_); }
    operator std::string_view() const { return Text(); }
    friend bool operator==(const Key& key, std::string_view text) { return key.Text() == text; }
    friend std::ostream& operator<<(std::ostream& out, const Key& key) { return out << key.Text(); }

private:
    Key() = default;

    std::string_view static_;  // the text, when it lives as long as the program
    std::string own_;          // else the key's own copy
};

class Dictionary {
public:
    using Entry = std::pair<Key, Value>;

    Dictionary() = default;
    // A dictionary of these entries, in their order; their keys are distinct.
    explicit Dictionary(std::vector<Entry> entries) : entries_(std::move(entries)) {}

    bool HasKey(std::string_view key) const { return Lookup(key) != nullptr; }
    // The value under key, or nullptr.
    const Value* Lookup(std::string_view key) const;
    // Replaces the value of an existing key in place (its position and
    // spelling stay), or appends a new entry.
    void Set(std::string_view key, Value value);

    // Convenience reads: an absent key or the empty text reads as "" / 0.
    std::string Text(std::string_view key) const;
    double Number(std::string_view key) const;

    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

using Record = std::shared_ptr<Dictionary>;

// Where the reader keeps a value of one read until it fills the record:
// the texts first, then the numbers (the 16-bit codes among them).
enum class Slot : std::uint8_t {
    // texts
    Make,
    Model,
    Software,
    DateTime,
    Artist,
    Copyright,
    ExifVersion,
    DateTimeOriginal,
    DateTimeDigitized,
    FlashpixVersion,
    // numbers
    XResolution,
    YResolution,
    ExposureTime,
    Shutter,
    FNumber,
    Aperture,
    Iso,
    CompressedBitsPerPixel,
    Brightness,
    ExposureBias,
    MaxAperture,
    SubjectDistance,
    FocalLength,
    Width,
    Height,
    FocalPlaneXResolution,
    FocalPlaneYResolution,
    SensingMethod,
    Orientation,
    ResolutionUnit,
    ExposureProgram,
    MeteringMode,
    LightSource,
    Flash,
    ColorSpace,
    FocalPlaneResolutionUnit,
    None
};

inline constexpr std::size_t kTextSlots = static_cast<std::size_t>(Slot::XResolution);
inline constexpr std::size_t kSlots = static_cast<std::size_t>(Slot::None);

// How a field's value is made from its slot.
enum class Form : std::uint8_t {
    Text,     // the text, trimmed
    Number,   // the number as read
    Round3,   // the number rounded to 3 decimals
    Round5,   // the number rounded to 5 decimals
    Code,     // the code's words (a code formatter)
    Version,  // the 4-byte text's number (a version formatter)
};

struct Field {
    std::string_view key;
    Slot slot;
    Form form;
    std::string (*code)(std::int32_t) = nullptr;
    double (*version)(std::string_view) = nullptr;
    Slot fallback = Slot::None;  // whose number is taken when the slot's is 0
};

// The 34 fields of a successful read, in the record's order.
inline constexpr std::array<Field, 34> kRecordFields{{
    {"Model", Slot::Model, Form::Text},
    {"Manufacturer", Slot::Make, Form::Text},
    {"Software", Slot::Software, Form::Text},
    {"Artist", Slot::Artist, Form::Text},
    {"Copyright", Slot::Copyright, Form::Text},
    {"Date Time", Slot::DateTime, Form::Text},
    {"Date Time Original", Slot::DateTimeOriginal, Form::Text},
    {"Date Time Digitized", Slot::DateTimeDigitized, Form::Text},
    {"Horizontal Resolution", Slot::XResolution, Form::Round3},
    {"Vertical Resolution", Slot::YResolution, Form::Round3},
    {"Resolution Unit", Slot::ResolutionUnit, Form::Code, EXIFResUnit},
    {"Orientation", Slot::Orientation, Form::Code, EXIFOrientation},
    {"Width", Slot::Width, Form::Number},
    {"Height", Slot::Height, Form::Number},
    {"Shutter Speed", Slot::Shutter, Form::Round5, nullptr, nullptr, Slot::ExposureTime},
    {"Aperture", Slot::Aperture, Form::Round3, nullptr, nullptr, Slot::FNumber},
    {"Exposure Program", Slot::ExposureProgram, Form::Code, EXIFExProgram},
    {"Metering Mode", Slot::MeteringMode, Form::Code, EXIFMeteringMode},
    {"Focal Length", Slot::FocalLength, Form::Round3},
    {"Subject Distance", Slot::SubjectDistance, Form::Number},
    {"Light Source", Slot::LightSource, Form::Code, EXIFLightSource},
    {"Flash", Slot::Flash, Form::Code, EXIFFlash},
    {"ISO Rating", Slot::Iso, Form::Number},
    {"Brightness", Slot::Brightness, Form::Round3},
    {"Exposure Bias", Slot::ExposureBias, Form::Number},
    {"Maximum Aperture", Slot::MaxAperture, Form::Round3},
    {"Horizontal CCD Resolution", Slot::FocalPlaneXResolution, Form::Round3},
    {"Vertical CCD Resolution", Slot::FocalPlaneYResolution, Form::Round3},
    {"CCD Resolution Unit", Slot::FocalPlaneResolutionUnit, Form::Code, EXIFCCDResUnit},
    {"Image Sensor Type", Slot::SensingMethod, Form::Code, EXIFImageSensor},
    {"Compressed Bits Per Pixel", Slot::CompressedBitsPerPixel, Form::Round3},
    {"Color Space", Slot::ColorSpace, Form::Code, EXIFColorSpace},
    {"Version", Slot::ExifVersion, Form::Version, nullptr, EXIFVersion},
    {"Flash Pix Version", Slot::FlashpixVersion, Form::Version, nullptr, EXIFFlashVersion},
}};

// The 34 keys in their order.
const std::vector<std::string_view>& RecordKeys();

// The reader module's current record (none before the first read).
Record& Info();
// Replaces Info by a new dictionary holding the 34 keys, each the empty text.
void ResetRecord();

// Text of a value: a text as it is; a number in its shortest round-trip form.
std::string ValueText(const Value& value);
// Number of a value: a number as it is; a text's leading decimal number
// (LeadingNumber), 0 when it starts with none.
double ValueNumber(const Value& value);

}  // namespace velmora::metadata
