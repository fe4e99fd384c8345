#include "metadata/ExifReader.h"

#include <algorithm>
#include <cassert>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "metadata/BinaryStream.h"
#include "metadata/AsciiText.h"
#include "metadata/FileRef.h"
#include "metadata/FileType.h"
#include "metadata/Formatters.h"
#include "metadata/PhotoshopResources.h"

namespace velmora::metadata {

namespace {

// ---------------------------------------------------------------------------
// Working values of one read
// ---------------------------------------------------------------------------

// Where an entry's value goes. The first ten are texts, the rest numbers
// (the 16-bit codes among them are kept as numbers too and become whole
// numbers when they are handed to their formatters).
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
    // 16-bit codes
    Orientation,
    ResolutionUnit,
    ExposureProgram,
    MeteringMode,
    LightSource,
    Flash,
    ColorSpace,
    FocalPlaneResolutionUnit,
    Count
};

constexpr std::size_t kTextSlots = static_cast<std::size_t>(Slot::XResolution);
constexpr std::size_t kNumberSlots = static_cast<std::size_t>(Slot::Count) - kTextSlots;

enum class Rule : std::uint8_t {
    Short,        // first 2 bytes of the value field, unsigned
    Rational,     // value field is an offset; a rational there
    ApexTime,     // rational v there, then 1 / 2^v (absent when its denominator <= 0)
    ApexAperture, // rational v there, then 1.4142^v (absent when its denominator <= 0)
    Text100,      // at most 100 bytes (and no more than the count), up to the first NUL
    TextCount,    // the count's bytes at the offset; none when the offset is 0
    Text20,       // at most 20 bytes (and no more than the count), up to the first NUL
    Bytes4,       // the 4 bytes of the value field
    Dimension,    // SHORT or LONG value; any other type leaves the value alone
    ExifPointer,  // the value field is the offset of the EXIF directory
};

struct TagRule {
    std::uint16_t tag;
    Rule rule;
    Slot slot;
    bool endsWalk = false;  // the directory walk stops right after this entry
};

constexpr std::uint16_t kExifPointerTag = 34665;

constexpr std::array kIfd0Table{
    TagRule{271, Rule::Text100, Slot::Make},
    TagRule{272, Rule::Text100, Slot::Model},
    TagRule{274, Rule::Short, Slot::Orientation},
    TagRule{282, Rule::Rational, Slot::XResolution},
    TagRule{283, Rule::Rational, Slot::YResolution},
    TagRule{296, Rule::Short, Slot::ResolutionUnit},
    TagRule{305, Rule::TextCount, Slot::Software},
    TagRule{306, Rule::TextCount, Slot::DateTime},
    TagRule{315, Rule::TextCount, Slot::Artist},
    TagRule{33432, Rule::Text100, Slot::Copyright},
    TagRule{kExifPointerTag, Rule::ExifPointer, Slot::Count},
};

constexpr std::array kExifTable{
    TagRule{33434, Rule::Rational, Slot::ExposureTime},
    TagRule{33437, Rule::Rational, Slot::FNumber},
    TagRule{34850, Rule::Short, Slot::ExposureProgram},
    TagRule{34855, Rule::Short, Slot::Iso},
    TagRule{36864, Rule::Bytes4, Slot::ExifVersion},
    TagRule{36867, Rule::Text20, Slot::DateTimeOriginal},
    TagRule{36868, Rule::Text20, Slot::DateTimeDigitized},
    TagRule{37122, Rule::Rational, Slot::CompressedBitsPerPixel},
    TagRule{37377, Rule::ApexTime, Slot::Shutter},
    TagRule{37378, Rule::ApexAperture, Slot::Aperture},
    TagRule{37379, Rule::Rational, Slot::Brightness},
    TagRule{37380, Rule::Rational, Slot::ExposureBias},
    TagRule{37381, Rule::ApexAperture, Slot::MaxAperture},
    TagRule{37382, Rule::Rational, Slot::SubjectDistance},
    TagRule{37383, Rule::Short, Slot::MeteringMode},
    TagRule{37384, Rule::Short, Slot::LightSource},
    TagRule{37385, Rule::Short, Slot::Flash},
    TagRule{37386, Rule::Rational, Slot::FocalLength},
    TagRule{40960, Rule::Bytes4, Slot::FlashpixVersion},
    TagRule{40961, Rule::Short, Slot::ColorSpace},
    TagRule{40962, Rule::Dimension, Slot::Width},
    TagRule{40963, Rule::Dimension, Slot::Height},
    TagRule{41486, Rule::Rational, Slot::FocalPlaneXResolution},
    TagRule{41487, Rule::Rational, Slot::FocalPlaneYResolution},
    TagRule{41488, Rule::Short, Slot::FocalPlaneResolutionUnit},
    TagRule{41495, Rule::Short, Slot::SensingMethod, true},
};

constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::size_t kTextBytes100 = 100;
constexpr std::size_t kTextBytes20 = 20;
constexpr std::int64_t kHeaderSearchBytes = 65536;
constexpr std::size_t kKeptTextCapacity = 4096;

// Directory entries handled in one read, both walks together: room for two
// full directories and then some, so that pointers nested in a big file
// cannot make a read last.
constexpr std::size_t kEntryBudget = 2 * 65535 + 4096;

// Photoshop resource blocks looked at before resource 1058: a real document
// has a few dozen; a made-up one of millions of empty blocks ends here.
constexpr std::size_t kPhotoshopBlockBudget = std::size_t{1} << 20;

// Where a text comes from. Texts are read once the walks are over, so an
// entry repeated many times costs one read and not one per copy.
struct TextSource {
    enum class Kind : std::uint8_t { Absent, Inline, Stream } kind = Kind::Absent;
    std::string bytes;           // Inline
    std::int64_t position = 0;   // Stream
    std::int64_t length = 0;     // Stream
    bool cutAtNul = false;       // Stream
};

struct Work {
    std::array<TextSource, kTextSlots> texts{};
    std::array<double, kNumberSlots> numbers{};
    bool exifFlag = false;

    Work() { Number(Slot::Flash) = -1; }

    TextSource& Text(Slot slot) { return texts[static_cast<std::size_t>(slot)]; }
    double& Number(Slot slot) { return numbers[static_cast<std::size_t>(slot) - kTextSlots]; }
};

// ---------------------------------------------------------------------------
// Small helpers
// ---------------------------------------------------------------------------

std::string_view UpToNul(std::string_view bytes) {
    return bytes.substr(0, std::min(bytes.find('\0'), bytes.size()));
}

bool IsTrimmed(char c) {
    return c == '\0' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}


double Round(double value, double scale) { return std::round(value * scale) / scale; }

std::uint32_t Byte(const char* p, std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(p[i]));
}

std::uint16_t Decode16(const char* p, bool little) {
    return static_cast<std::uint16_t>(little ? (Byte(p, 0) | Byte(p, 1) << 8) : (Byte(p, 0) << 8 | Byte(p, 1)));
}

std::uint32_t Decode32(const char* p, bool little) {
    return little ? (Byte(p, 0) | Byte(p, 1) << 8 | Byte(p, 2) << 16 | Byte(p, 3) << 24)
                  : (Byte(p, 0) << 24 | Byte(p, 1) << 16 | Byte(p, 2) << 8 | Byte(p, 3));
}

// One 12-byte directory entry decoded in the stream's byte order. Bytes past
// the end of the data read as 0.
struct Entry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::array<char, 4> field{};  // the value field as the file holds it
    bool little = false;

    std::uint16_t FieldShort() const { return Decode16(field.data(), little); }
    std::uint32_t FieldLong() const { return Decode32(field.data(), little); }
};

Entry DecodeEntry(const char* bytes, bool little) {
    Entry entry;
    entry.little = little;
    entry.tag = Decode16(bytes, little);
    entry.type = Decode16(bytes + 2, little);
    entry.count = Decode32(bytes + 4, little);
    std::copy(bytes + 8, bytes + 12, entry.field.begin());
    return entry;
}

Entry ReadEntry(BinaryStream& stream, std::int64_t position) {
    stream.SetPosition(position);
    const std::string_view raw = stream.ReadView(12);
    if (raw.size() == 12) return DecodeEntry(raw.data(), stream.LittleEndian);
    std::array<char, 12> bytes{};
    std::copy(raw.begin(), raw.end(), bytes.begin());
    return DecodeEntry(bytes.data(), stream.LittleEndian);
}

// The signed 32-bit values of a rational at the stream's position; missing
// bytes near the end read as 0, and the position moves past the 8 bytes.
std::array<std::int32_t, 2> ReadRationalParts(BinaryStream& stream) {
    const std::string_view raw = stream.ReadView(8);
    std::array<char, 8> bytes{};
    std::copy(raw.begin(), raw.end(), bytes.begin());
    return {static_cast<std::int32_t>(Decode32(bytes.data(), stream.LittleEndian)),
            static_cast<std::int32_t>(Decode32(bytes.data() + 4, stream.LittleEndian))};
}

// The rule of a tag in a table sorted by tag, or nullptr.
template <std::size_t N>
const TagRule* FindRule(const std::array<TagRule, N>& table, std::uint16_t tag) {
    const auto rule = std::lower_bound(table.begin(), table.end(), tag,
                                       [](const TagRule& r, std::uint16_t t) { return r.tag < t; });
    return rule != table.end() && rule->tag == tag ? &*rule : nullptr;
}

template <std::size_t N>
constexpr bool SortedByTag(const std::array<TagRule, N>& table) {
    for (std::size_t i = 1; i < N; ++i) {
        if (table[i - 1].tag >= table[i].tag) return false;
    }
    return true;
}
static_assert(SortedByTag(kIfd0Table) && SortedByTag(kExifTable));

// ---------------------------------------------------------------------------
// The directory walks
// ---------------------------------------------------------------------------

class Walker {
public:
    Walker(BinaryStream& stream, std::int64_t base, Work& work) : stream_(stream), base_(base), work_(work) {}

    void WalkIfd0(std::int64_t position) { Walk(position, kIfd0Table); }

private:
    template <std::size_t N>
    void Walk(std::int64_t position, const std::array<TagRule, N>& table) {
        const std::int64_t length = stream_.Length();
        stream_.SetPosition(position);
        const std::uint16_t count = stream_.ReadUShort();
        std::int64_t entryPosition = position + 2;
        // The entries still to come as far as the stream holds them already:
        // most directories lie whole in the stream's storage and are decoded
        // from it without a read per entry.
        std::string_view held;
        for (std::uint32_t i = 0; i < count; ++i, entryPosition += 12) {
            // Entries past the end of the data read as tag 0, which changes
            // nothing: the walk may stop there.
            if (entryPosition >= length || budget_ == 0) return;
            --budget_;
            if (held.size() < 12) {
                const std::int64_t wanted = std::min<std::int64_t>(std::int64_t{12} * (count - i), length - entryPosition);
                held = stream_.HeldView(entryPosition, wanted);
            }
            Entry entry;
            if (held.size() >= 12) {
                entry = DecodeEntry(held.data(), stream_.LittleEndian);
                held.remove_prefix(12);
            } else {
                entry = ReadEntry(stream_, entryPosition);
                held = {};
            }
            const TagRule* rule = FindRule(table, entry.tag);
            if (rule == nullptr) continue;
            // A value read from elsewhere in the stream may replace what it
            // holds; the other rules take the entry alone (texts are read
            // once the walks are over).
            if (ReadsStream(rule->rule)) held = {};
            Apply(*rule, entry);
            if (rule->endsWalk) return;
        }
    }

    static constexpr bool ReadsStream(Rule rule) {
        return rule == Rule::Rational || rule == Rule::ApexTime || rule == Rule::ApexAperture ||
               rule == Rule::ExifPointer;
    }

    std::int64_t At(std::uint32_t offset) const { return base_ + static_cast<std::int64_t>(offset); }

    void Apply(const TagRule& rule, const Entry& entry) {
        switch (rule.rule) {
            case Rule::Short:
                work_.Number(rule.slot) = entry.FieldShort();
                break;
            case Rule::Rational:
                stream_.SetPosition(At(entry.FieldLong()));
                work_.Number(rule.slot) = ii_ReadRational(stream_);
                break;
            case Rule::ApexTime:
            case Rule::ApexAperture: {
                stream_.SetPosition(At(entry.FieldLong()));
                const auto [numerator, denominator] = ReadRationalParts(stream_);
                // A value without a usable denominator counts as absent.
                if (denominator <= 0) break;
                const double v = static_cast<double>(numerator) / static_cast<double>(denominator);
                work_.Number(rule.slot) = rule.rule == Rule::ApexTime ? 1.0 / std::pow(2.0, v) : std::pow(1.4142, v);
                break;
            }
            case Rule::Text100:
                SetText(rule.slot, entry, kTextBytes100, true);
                break;
            case Rule::Text20:
                SetText(rule.slot, entry, kTextBytes20, true);
                break;
            case Rule::TextCount:
                if (entry.count > 4 && entry.FieldLong() == 0) {
                    work_.Text(rule.slot) = TextSource{TextSource::Kind::Inline, {}, 0, 0, false};
                } else {
                    SetText(rule.slot, entry, entry.count, false);
                }
                break;
            case Rule::Bytes4:
                work_.Text(rule.slot) =
                    TextSource{TextSource::Kind::Inline, std::string(entry.field.data(), entry.field.size()), 0, 0, false};
                break;
            case Rule::Dimension:
                if (entry.type == kTypeShort) {
                    work_.Number(rule.slot) = entry.FieldShort();
                } else if (entry.type == kTypeLong) {
                    work_.Number(rule.slot) = static_cast<std::int32_t>(entry.FieldLong());
                }
                break;
            case Rule::ExifPointer: {
                work_.exifFlag = true;
                const std::int64_t position = At(entry.FieldLong());
                // A walk stores values that depend on the directory's bytes
                // only, so walking the directory just walked once more would
                // store the same values again. (A directory walked before
                // another one is walked again: its values win once more.)
                if (position != lastExif_) Walk(position, kExifTable);
                lastExif_ = position;
                break;
            }
        }
    }

    // A text of at most `limit` bytes and never more than the entry's count;
    // a count of 4 or less is held in the value field itself.
    void SetText(Slot slot, const Entry& entry, std::size_t limit, bool cutAtNul) {
        TextSource& text = work_.Text(slot);
        if (entry.count <= 4) {
            const std::string_view field(entry.field.data(), entry.count);
            text = TextSource{TextSource::Kind::Inline, std::string(UpToNul(field)), 0, 0, false};
            return;
        }
        const std::size_t length = std::min<std::size_t>(limit, entry.count);
        text = TextSource{TextSource::Kind::Stream, {}, At(entry.FieldLong()), static_cast<std::int64_t>(length), cutAtNul};
    }

    BinaryStream& stream_;
    std::int64_t base_;
    Work& work_;
    std::size_t budget_ = kEntryBudget;
    std::int64_t lastExif_ = -1;  // where the last EXIF walk began
};

// The text's bytes, copied into out (whose memory serves again).
void Materialize(BinaryStream& stream, const TextSource& source, std::string& out) {
    switch (source.kind) {
        case TextSource::Kind::Absent:
            out.clear();
            return;
        case TextSource::Kind::Inline:
            out.assign(source.bytes);
            return;
        case TextSource::Kind::Stream: {
            stream.SetPosition(source.position);
            const std::string_view bytes = stream.ReadView(source.length);
            out.assign(source.cutAtNul ? UpToNul(bytes) : bytes);
            return;
        }
    }
    out.clear();
}

// ---------------------------------------------------------------------------
// One read
// ---------------------------------------------------------------------------

enum class Outcome { Read, NoExif };

bool IsType(std::string_view type, std::string_view code) { return EqualsIgnoringCase(type, code); }

// The stream that holds the TIFF structure and its base position, or none
// when the file has no EXIF data.
struct Located {
    std::unique_ptr<BinaryStream> stream;
    std::int64_t base = 0;
};

Located Locate(const FileRef& file, std::unique_ptr<BinaryStream> own) {
    // An EXIF resource in the resource fork wins over anything in the data,
    // whatever the file's type; it is read from memory.
    std::string resource = Read8BIM1058Resource(file);
    if (!resource.empty()) {
        own->Close();
        return {BinaryStream::FromBytes(std::move(resource)), 0};
    }
    const std::string type = ii_GetFileType(*own, file);
    if (IsType(type, "EPSF")) {
        std::string block = EPSGetEXIF(ii_EPSGetIRB(*own));
        own->Close();
        if (block.empty()) return {};
        return {BinaryStream::FromBytes(std::move(block)), 0};
    }
    own->SetPosition(0);
    const std::int64_t header = TIFFTagOffset(*own, type);
    if (header == -1) {
        own->Close();
        return {};
    }
    return {std::move(own), header - 1};
}

// The texts of a walked file, read from the stream while it is still open.
using Texts = std::array<std::string, kTextSlots>;

// The texts land in strings kept from one read to the next, so that a read
// allocates no text of its own.
Texts& ReadTexts(BinaryStream& stream, Work& work) {
    thread_local Texts texts;
    for (std::size_t i = 0; i < kTextSlots; ++i) Materialize(stream, work.texts[i], texts[i]);
    return texts;
}

// White space and NUL bytes removed at both ends, in place.
std::string& TrimInPlace(std::string& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsTrimmed(text[first])) ++first;
    while (last > first && IsTrimmed(text[last - 1])) --last;
    text.resize(last);
    text.erase(0, first);
    return text;
}

// Values are stored only once the whole file has been walked, in the
// record's own key order: the reset entered the 34 keys, so each store goes
// straight to its place.
void StoreValues(Dictionary& record, Work& work, Texts& texts) {
    std::size_t next = 0;
    const auto put = [&]([[maybe_unused]] std::string_view key, const auto& value) {
        assert(next < record.Entries().size() && record.Entries()[next].first == key);
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, double>) {
            record.SetNumberAt(next++, value);
        } else {
            record.SetTextAt(next++, value);
        }
    };
    const auto text = [&](Slot slot) -> std::string& { return texts[static_cast<std::size_t>(slot)]; };
    const auto number = [&](Slot slot) { return work.Number(slot); };
    const auto code = [&](Slot slot) { return static_cast<std::int32_t>(work.Number(slot)); };
    const auto date = [&](Slot slot) -> const std::string& {
        std::string& value = TrimInPlace(text(slot));
        if (ExpandEXIFDate()) value = EXIFFormatDate(value);
        return value;
    };

    double shutter = number(Slot::Shutter);
    if (shutter == 0) shutter = number(Slot::ExposureTime);
    double aperture = number(Slot::Aperture);
    if (aperture == 0) aperture = number(Slot::FNumber);

    put("Model", TrimInPlace(text(Slot::Model)));
    put("Manufacturer", TrimInPlace(text(Slot::Make)));
    put("Software", TrimInPlace(text(Slot::Software)));
    put("Artist", TrimInPlace(text(Slot::Artist)));
    put("Copyright", TrimInPlace(text(Slot::Copyright)));
    put("Date Time", date(Slot::DateTime));
    put("Date Time Original", date(Slot::DateTimeOriginal));
    put("Date Time Digitized", date(Slot::DateTimeDigitized));
    put("Horizontal Resolution", Round(number(Slot::XResolution), 1000));
    put("Vertical Resolution", Round(number(Slot::YResolution), 1000));
    put("Resolution Unit", EXIFResUnit(code(Slot::ResolutionUnit)));
    put("Orientation", EXIFOrientation(code(Slot::Orientation)));
    put("Width", number(Slot::Width));
    put("Height", number(Slot::Height));
    put("Shutter Speed", Round(shutter, 100000));
    put("Aperture", Round(aperture, 1000));
    put("Exposure Program", EXIFExProgram(code(Slot::ExposureProgram)));
    put("Metering Mode", EXIFMeteringMode(code(Slot::MeteringMode)));
    put("Focal Length", Round(number(Slot::FocalLength), 1000));
    put("Subject Distance", number(Slot::SubjectDistance));
    put("Light Source", EXIFLightSource(code(Slot::LightSource)));
    put("Flash", EXIFFlash(code(Slot::Flash)));
    put("ISO Rating", number(Slot::Iso));
    put("Brightness", Round(number(Slot::Brightness), 1000));
    put("Exposure Bias", number(Slot::ExposureBias));
    put("Maximum Aperture", Round(number(Slot::MaxAperture), 1000));
    put("Horizontal CCD Resolution", Round(number(Slot::FocalPlaneXResolution), 1000));
    put("Vertical CCD Resolution", Round(number(Slot::FocalPlaneYResolution), 1000));
    put("CCD Resolution Unit", EXIFCCDResUnit(code(Slot::FocalPlaneResolutionUnit)));
    put("Image Sensor Type", EXIFImageSensor(code(Slot::SensingMethod)));
    put("Compressed Bits Per Pixel", Round(number(Slot::CompressedBitsPerPixel), 1000));
    put("Color Space", EXIFColorSpace(code(Slot::ColorSpace)));
    put("Version", EXIFVersion(text(Slot::ExifVersion)));
    put("Flash Pix Version", EXIFFlashVersion(text(Slot::FlashpixVersion)));
}

Outcome ReadFile(const FileRef& file, std::unique_ptr<BinaryStream> own, Dictionary& record) {
    Located located = Locate(file, std::move(own));
    if (!located.stream) return Outcome::NoExif;
    BinaryStream& stream = *located.stream;
    const std::int64_t base = located.base;

    // Header: byte-order mark, magic (not tested), offset of IFD0.
    stream.SetPosition(base);
    const std::string mark = stream.Read(2);
    stream.LittleEndian = EqualsIgnoringCase(mark, "II");
    stream.ReadShort();
    const std::uint32_t ifd0 = stream.ReadULong();

    Work work;
    Walker(stream, base, work).WalkIfd0(base + static_cast<std::int64_t>(ifd0));
    if (!work.exifFlag) {
        stream.Close();
        return Outcome::NoExif;
    }
    Texts& texts = ReadTexts(stream, work);
    stream.Close();
    StoreValues(record, work, texts);
    // A huge text (a software name of megabytes) is not kept for later reads.
    for (std::string& text : texts) {
        if (text.capacity() > kKeptTextCapacity) std::string().swap(text);
    }
    return Outcome::Read;
}

Record EarlyFailure(std::string_view message) {
    if (!Info()) InitEXIFInfoDictionary();
    Info()->Set("Error", std::string(message));
    return Info();
}

}  // namespace

bool& ExpandEXIFDate() {
    static bool expand = false;
    return expand;
}

Record EXIFInfo(const FileRef* file) {
    if (file == nullptr) return EarlyFailure(kErrFileNotFound);

    // The file is opened once: the early checks that need its data (the
    // alias test) and the whole read use the same stream.
    std::unique_ptr<BinaryStream> own;
    try {
        own = file->OpenAsBinaryFile();
        if (!own) {
            if (!file->Exists()) return EarlyFailure(kErrFileNotFound);
            if (file->Directory()) return EarlyFailure(kErrFolder);
            if (file->Alias()) return EarlyFailure(kErrAlias);
        } else if (file->Alias(*own)) {
            return EarlyFailure(kErrAlias);
        }
    } catch (const std::exception&) {
        own.reset();
    }

    InitEXIFInfoDictionary();
    Record record = Info();
    try {
        if (!own) throw StreamError("the file cannot be opened for reading");
        if (ReadFile(*file, std::move(own), *record) == Outcome::NoExif) {
            record->Set("Error", std::string(kErrNoExif));
        }
    } catch (const std::exception&) {
        // Nothing is stored before the walk is over, so the 34 entries are
        // still those of the reset.
        record->Set("Error", std::string(kErrReading));
    }
    return record;
}

std::int64_t TIFFTagOffset(BinaryStream& stream, std::string_view fileType) {
    if (IsType(fileType, "TIFF") || IsType(fileType, "JPEG")) {
        // The header is whichever signature comes first in the 65,536 bytes
        // from the stream's position: a big-endian mark further on (inside a
        // maker note or a thumbnail) must not win over the real
        // little-endian header. Both signatures hold the byte 2A ("MM" 00 2A,
        // "II" 2A 00), so one pass from one 2A byte to the next finds the
        // first of either; a signature must lie whole in the bytes searched.
        const std::int64_t start = stream.Position();
        const std::string_view window = stream.ReadView(kHeaderSearchBytes);
        const char* const data = window.data();
        const std::size_t size = window.size();
        std::size_t from = 2;  // a 2A byte before this begins no signature
        while (from < size) {
            const void* hit = std::memchr(data + from, 0x2A, size - from);
            if (hit == nullptr) break;
            const auto q = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
            // "MM" 00 2A begins 3 bytes before, "II" 2A 00 two bytes before:
            // at the same 2A byte the big-endian one begins first.
            if (q >= 3 && data[q - 3] == 'M' && data[q - 2] == 'M' && data[q - 1] == '\0') {
                stream.LittleEndian = false;
                return start + static_cast<std::int64_t>(q - 3) + 1;
            }
            if (q + 1 < size && data[q - 2] == 'I' && data[q - 1] == 'I' && data[q + 1] == '\0') {
                stream.LittleEndian = true;
                return start + static_cast<std::int64_t>(q - 2) + 1;
            }
            from = q + 1;
        }
        return -1;
    }
    if (IsType(fileType, "8BPS")) {
        // Photoshop document: the colour-mode data, whose length's low half
        // is at byte 28, then the image-resources section.
        stream.LittleEndian = false;
        stream.SetPosition(28);
        const std::uint16_t colourModeLength = stream.ReadUShort();
        stream.SetPosition(static_cast<std::int64_t>(colourModeLength) + 30);
        stream.ReadLong();  // length of the image-resources section, not used
        for (std::size_t block = 0; block < kPhotoshopBlockBudget; ++block) {
            if (!EqualsIgnoringCase(stream.ReadView(4), "8BIM")) return -1;
            const std::uint16_t id = stream.ReadUShort();
            // The name: a length byte, that many bytes, and a pad byte that
            // makes the two an even number of bytes.
            const std::string lengthByte = stream.Read(1);
            const std::int64_t nameLength = lengthByte.empty() ? 0 : static_cast<unsigned char>(lengthByte[0]);
            stream.SetPosition(stream.Position() + nameLength + ((nameLength + 1) % 2 == 1 ? 1 : 0));
            const std::int64_t sizeField = stream.Position();
            const std::uint32_t size = stream.ReadULong();
            stream.SetPosition(stream.Position() + static_cast<std::int64_t>(size) + (size % 2 == 1 ? 1 : 0));
            if (id == 1058) return sizeField + 5;
        }
        return -1;
    }
    return -1;
}

double ii_ReadRational(BinaryStream& stream) {
    const auto [numerator, denominator] = ReadRationalParts(stream);
    if (denominator > 0) return static_cast<double>(numerator) / static_cast<double>(denominator);
    return 0;
}

}  // namespace velmora::metadata
