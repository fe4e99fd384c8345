#include "metadata/ReadExif.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "metadata/AsciiText.h"
#include "metadata/BinaryStream.h"
#include "metadata/FileRef.h"
#include "metadata/FileType.h"
#include "metadata/Formatters.h"
#include "metadata/PhotoshopResources.h"
#include "metadata/containers/ContainerExif.h"

namespace velmora::metadata {

namespace {

// ---------------------------------------------------------------------------
// The tags read, and how
// ---------------------------------------------------------------------------

// Where the reader keeps a value of one read until it makes the record:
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
    LensModel,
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

constexpr std::size_t kTextSlots = static_cast<std::size_t>(Slot::XResolution);
constexpr std::size_t kSlots = static_cast<std::size_t>(Slot::None);

enum class Rule : std::uint8_t {
    Short,         // first 2 bytes of the value field, unsigned
    Rational,      // value field is an offset; a rational there
    ApexTime,      // rational v there, then 1 / 2^v (absent when its denominator <= 0)
    ApexAperture,  // rational v there, then 1.4142^v (absent when its denominator <= 0)
    Text100,       // at most 100 bytes (and no more than the count), up to the first NUL
    TextCount,     // the count's bytes at the offset; none when the offset is 0
    Text20,        // at most 20 bytes (and no more than the count), up to the first NUL
    Bytes4,        // the 4 bytes of the value field
    Dimension,     // SHORT or LONG value; any other type leaves the value alone
    ExifPointer,   // the value field is the offset of the EXIF directory
};

struct TagRule {
    std::uint16_t tag;
    Rule rule;
    Slot slot;
    // The directory walk stops right after this entry, but for the tags
    // that are read past it.
    bool endsWalk = false;
    bool readPastEnd = false;
};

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
    TagRule{34665, Rule::ExifPointer, Slot::None},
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
    // The lens, which is no value of the record: looked for in the whole
    // directory, where the record's values stop at the sensing method.
    TagRule{42036, Rule::Text100, Slot::LensModel, false, true},
};

template <std::size_t N>
constexpr bool SortedByTag(const std::array<TagRule, N>& table) {
    for (std::size_t i = 1; i < N; ++i) {
        if (table[i - 1].tag >= table[i].tag) return false;
    }
    return true;
}
static_assert(SortedByTag(kIfd0Table) && SortedByTag(kExifTable));

// The rule of a tag in a table sorted by tag, or nullptr.
template <std::size_t N>
const TagRule* FindRule(const std::array<TagRule, N>& table, std::uint16_t tag) {
    const auto rule =
        std::lower_bound(table.begin(), table.end(), tag, [](const TagRule& r, std::uint16_t t) { return r.tag < t; });
    return rule != table.end() && rule->tag == tag ? &*rule : nullptr;
}

constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::int64_t kTextBytes100 = 100;
constexpr std::int64_t kTextBytes20 = 20;
constexpr std::int64_t kHeaderSearchBytes = 65536;

// Directory entries handled in one read, both walks together: room for two
// full directories and then some, so that pointers nested in a big file
// cannot make a read last.
constexpr std::size_t kEntryBudget = 2 * 65535 + 4096;

// ---------------------------------------------------------------------------
// Working values of one read
// ---------------------------------------------------------------------------

// Where a text lies. Texts are read once the walks are over, so an entry
// repeated many times costs one read and not one per copy.
struct TextSource {
    std::string held;            // a text held in the value field itself
    std::int64_t position = -1;  // else where it lies in the stream
    std::int64_t length = 0;
    bool cutAtNul = false;
};

struct Work {
    std::array<TextSource, kTextSlots> texts{};
    std::array<double, kSlots - kTextSlots> numbers{};
    bool exifFlag = false;

    Work() { Number(Slot::Flash) = -1; }

    TextSource& Text(Slot slot) { return texts[static_cast<std::size_t>(slot)]; }
    double& Number(Slot slot) { return numbers[static_cast<std::size_t>(slot) - kTextSlots]; }
};

// One 12-byte directory entry. Bytes past the end of the data read as 0.
struct Entry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::array<char, 4> field{};  // the value field as the file holds it
    ByteOrder order = ByteOrder::BigEndian;

    std::uint16_t FieldShort() const { return Load16(field.data(), order); }
    std::uint32_t FieldLong() const { return Load32(field.data(), order); }
};

Entry ReadEntry(BinaryStream& stream, std::int64_t position) {
    stream.SetPosition(position);
    std::array<char, 12> bytes{};
    const std::string_view raw = stream.ReadView(12);
    std::copy(raw.begin(), raw.end(), bytes.begin());
    Entry entry;
    entry.order = stream.Order();
    entry.tag = Load16(bytes.data(), entry.order);
    entry.type = Load16(bytes.data() + 2, entry.order);
    entry.count = Load32(bytes.data() + 4, entry.order);
    std::copy(bytes.begin() + 8, bytes.end(), entry.field.begin());
    return entry;
}

// ---------------------------------------------------------------------------
// The directory walks
// ---------------------------------------------------------------------------

class Walker {
public:
    Walker(BinaryStream& stream, std::int64_t base, Work& work) : stream_(stream), base_(base), work_(work) {}

    // IFD0, and through its pointer the EXIF directory unless told not to
    // follow it (the pointer is then passed over like any other tag).
    void WalkIfd0(std::int64_t position, bool followExifPointer = true) {
        followExifPointer_ = followExifPointer;
        Walk(position, kIfd0Table);
    }
    void WalkExif(std::int64_t position) { Walk(position, kExifTable); }

private:
    template <std::size_t N>
    void Walk(std::int64_t position, const std::array<TagRule, N>& table) {
        stream_.SetPosition(position);
        const std::uint16_t count = stream_.ReadUShort();
        std::int64_t entryPosition = position + 2;
        // Past the end, the entries are counted apart, so that the record's
        // values never depend on how far the look for the lens went.
        bool pastEnd = false;
        for (std::uint32_t i = 0; i < count; ++i, entryPosition += 12) {
            // Entries past the end of the data read as tag 0, which changes
            // nothing: the walk may stop there.
            std::size_t& budget = pastEnd ? pastEndBudget_ : budget_;
            if (!stream_.HasByteAt(entryPosition) || budget == 0) return;
            --budget;
            const Entry entry = ReadEntry(stream_, entryPosition);
            const TagRule* rule = FindRule(table, entry.tag);
            if (rule == nullptr || (pastEnd && !rule->readPastEnd)) continue;
            Apply(*rule, entry);
            pastEnd = pastEnd || rule->endsWalk;
        }
    }

    std::int64_t At(std::uint32_t offset) const { return base_ + static_cast<std::int64_t>(offset); }

    void Apply(const TagRule& rule, const Entry& entry) {
        switch (rule.rule) {
        case Rule::Short: work_.Number(rule.slot) = entry.FieldShort(); break;
        case Rule::Rational:
            stream_.SetPosition(At(entry.FieldLong()));
            work_.Number(rule.slot) = ReadRational(stream_);
            break;
        case Rule::ApexTime:
        case Rule::ApexAperture: {
            stream_.SetPosition(At(entry.FieldLong()));
            const std::int32_t numerator = stream_.ReadLong();
            const std::int32_t denominator = stream_.ReadLong();
            // A value without a usable denominator counts as absent.
            if (denominator <= 0) break;
            const double v = static_cast<double>(numerator) / static_cast<double>(denominator);
            work_.Number(rule.slot) = rule.rule == Rule::ApexTime ? 1.0 / std::pow(2.0, v) : std::pow(1.4142, v);
            break;
        }
        case Rule::Text100: SetText(rule.slot, entry, kTextBytes100, true); break;
        case Rule::Text20: SetText(rule.slot, entry, kTextBytes20, true); break;
        case Rule::TextCount:
            if (entry.count > 4 && entry.FieldLong() == 0) {
                work_.Text(rule.slot) = TextSource{};
            } else {
                SetText(rule.slot, entry, entry.count, false);
            }
            break;
        case Rule::Bytes4:
            work_.Text(rule.slot) = TextSource{std::string(entry.field.data(), entry.field.size())};
            break;
        case Rule::Dimension:
            if (entry.type == kTypeShort) {
                work_.Number(rule.slot) = entry.FieldShort();
            } else if (entry.type == kTypeLong) {
                work_.Number(rule.slot) = static_cast<std::int32_t>(entry.FieldLong());
            }
            break;
        case Rule::ExifPointer: {
            if (!followExifPointer_) break;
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
    void SetText(Slot slot, const Entry& entry, std::int64_t limit, bool cutAtNul) {
        if (entry.count <= 4) {
            const std::string_view field(entry.field.data(), entry.count);
            work_.Text(slot) = TextSource{std::string(field.substr(0, field.find('\0')))};
            return;
        }
        const std::int64_t length = std::min<std::int64_t>(limit, entry.count);
        work_.Text(slot) = TextSource{{}, At(entry.FieldLong()), length, cutAtNul};
    }

    BinaryStream& stream_;
    std::int64_t base_;
    Work& work_;
    std::size_t budget_ = kEntryBudget;
    std::size_t pastEndBudget_ = kEntryBudget;
    std::int64_t lastExif_ = -1;  // where the last EXIF walk began
    bool followExifPointer_ = true;
};

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------

// White space and NUL bytes, which trimming removes at both ends of a text.
constexpr bool IsTrimmed(char c) { return c == '\0' || c == ' ' || (c >= '\t' && c <= '\r'); }

std::string Trimmed(std::string_view text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsTrimmed(text[first])) ++first;
    while (last > first && IsTrimmed(text[last - 1])) --last;
    return std::string(text.substr(first, last - first));
}

// The text, trimmed. A text in the stream may be as large as the file: it is
// looked at a piece at a time, and only its bytes from the first to the last
// that trimming keeps are read into memory.
std::string ReadTrimmedText(BinaryStream& stream, const TextSource& source) {
    if (source.position < 0) return Trimmed(source.held);
    constexpr std::int64_t kPiece = 64 * 1024;
    const std::int64_t end = source.position + source.length;  // or the data's end, where a piece comes back empty
    std::int64_t first = -1;                                   // the first byte kept
    std::int64_t last = -1;                                    // the byte after the last kept
    for (std::int64_t at = source.position; at < end;) {
        stream.SetPosition(at);
        const std::string_view piece = stream.ReadView(std::min(kPiece, end - at));
        if (piece.empty()) break;
        const std::size_t stop = source.cutAtNul ? std::min(piece.find('\0'), piece.size()) : piece.size();
        std::size_t from = 0;
        if (first < 0) {
            while (from < stop && IsTrimmed(piece[from])) ++from;
            if (from < stop) first = at + static_cast<std::int64_t>(from);
        }
        std::size_t to = stop;
        while (to > from && IsTrimmed(piece[to - 1])) --to;
        if (to > from) last = at + static_cast<std::int64_t>(to);
        if (stop < piece.size()) break;
        at += static_cast<std::int64_t>(piece.size());
    }
    if (first < 0) return {};
    stream.SetPosition(first);
    return stream.Read(last - first);
}

// ---------------------------------------------------------------------------
// One read
// ---------------------------------------------------------------------------

bool IsType(std::string_view type, std::string_view code) { return EqualsIgnoringAsciiCase(type, code); }

// The stream that holds the TIFF structure and its base position, or none
// when the file has no EXIF data. A Canon CR3 keeps two TIFF structures:
// the one at `base` then holds the EXIF directory as its first directory,
// and the one at `ifd0Base`, when there is one, IFD0.
struct Located {
    std::unique_ptr<BinaryStream> stream;
    std::int64_t base = 0;
    bool exifDirectoryFirst = false;
    std::optional<std::int64_t> ifd0Base = std::nullopt;
};

bool ActsOn(std::string_view type) {
    return IsType(type, "JPEG") || IsType(type, "TIFF") || IsType(type, "8BPS") || IsType(type, "EPSF");
}

// The TIFF structure that a container's walk found.
Located FromContainer(std::unique_ptr<BinaryStream> own, containers::ContainerExif found) {
    using containers::Route;
    switch (found.route) {
    case Route::NoExif: break;
    case Route::Tiff:
        if (found.block.held) {
            own->Close();
            return {BinaryStream::FromBytes(std::move(found.block.bytes)), 0};
        }
        return {std::move(own), found.block.offset};
    case Route::JpegSearch: {
        // The embedded JPEG's header, searched for in its first 65,536
        // bytes as in any JPEG; the walk then reads the file.
        own->SetPosition(found.block.offset);
        const auto head =
            BinaryStream::FromBytes(own->Read(std::min<std::int64_t>(found.block.length, kHeaderSearchBytes)));
        const std::optional<std::int64_t> header = FindTiffHeader(*head, "JPEG");
        if (!header) break;
        return {std::move(own), found.block.offset + *header};
    }
    case Route::CanonPair: {
        std::optional<std::int64_t> ifd0;
        if (found.canonIfd0) ifd0 = found.canonIfd0->offset;
        return {std::move(own), found.block.offset, true, ifd0};
    }
    }
    own->Close();
    return {};
}

// The TIFF block of an EXIF resource, read from memory; none when empty.
Located FromResource(std::string block) {
    if (block.empty()) return {};
    return {BinaryStream::FromBytes(std::move(block)), 0};
}

// Where the TIFF structure lies, chosen by where the EXIF data is kept: an
// EXIF resource in the resource fork wins over anything in the file's data,
// whatever its type; then the file's type decides.
Located Locate(const FileRef& file, std::unique_ptr<BinaryStream> own) {
    if (std::string resource = ForkExifResource(file); !resource.empty()) {
        own->Close();
        return FromResource(std::move(resource));
    }
    bool fromData = false;
    const std::string type = DetectFileType(*own, file, &fromData);
    // The containers of today's cameras and phones, told by their
    // signatures: the file's bytes decide before its name and its own type
    // code, after the four kinds the reader acts on when the bytes tell those.
    if (!fromData || !ActsOn(type)) {
        containers::ContainerExif found = containers::FindContainerExif(*own);
        if (found.kind != containers::ContainerKind::None) return FromContainer(std::move(own), std::move(found));
    }
    if (IsType(type, "EPSF")) {
        std::string block = ExifFromResourceBlockHex(EpsResourceBlockHex(*own));
        own->Close();
        return FromResource(std::move(block));
    }
    // JPEG and TIFF: the header is searched for; Photoshop document: resource 1058.
    const std::optional<std::int64_t> header = FindTiffHeader(*own, type);
    if (!header) {
        own->Close();
        return {};
    }
    return {std::move(own), *header};
}

double Round(double value, double scale) { return std::round(value * scale) / scale; }

// The record of a read, made once the whole file has been walked.
ExifRecord RecordOf(BinaryStream& stream, const Work& work) {
    std::array<std::string, kTextSlots> texts;
    for (std::size_t i = 0; i < kTextSlots; ++i) {
        if (i == static_cast<std::size_t>(Slot::ExifVersion) || i == static_cast<std::size_t>(Slot::FlashpixVersion)) {
            texts[i] = work.texts[i].held;  // the 4 bytes as they are
        } else {
            texts[i] = ReadTrimmedText(stream, work.texts[i]);
        }
    }
    stream.Close();

    const auto text = [&texts](Slot slot) { return std::move(texts[static_cast<std::size_t>(slot)]); };
    const auto number = [&work](Slot slot) { return work.numbers[static_cast<std::size_t>(slot) - kTextSlots]; };
    const auto code = [&number](Slot slot) { return static_cast<std::int32_t>(number(slot)); };
    // The APEX value when the file has one, else the plain one.
    const auto either = [&number](Slot apex, Slot plain) { return number(apex) != 0 ? number(apex) : number(plain); };

    ExifRecord record;
    record.model = text(Slot::Model);
    record.manufacturer = text(Slot::Make);
    record.software = text(Slot::Software);
    record.artist = text(Slot::Artist);
    record.copyright = text(Slot::Copyright);
    record.dateTime = text(Slot::DateTime);
    record.dateTimeOriginal = text(Slot::DateTimeOriginal);
    record.dateTimeDigitized = text(Slot::DateTimeDigitized);
    record.horizontalResolution = Round(number(Slot::XResolution), 1000);
    record.verticalResolution = Round(number(Slot::YResolution), 1000);
    record.resolutionUnit = EXIFResUnit(code(Slot::ResolutionUnit));
    record.orientation = EXIFOrientation(code(Slot::Orientation));
    record.width = number(Slot::Width);
    record.height = number(Slot::Height);
    record.shutterSpeed = Round(either(Slot::Shutter, Slot::ExposureTime), 100000);
    record.aperture = Round(either(Slot::Aperture, Slot::FNumber), 1000);
    record.exposureProgram = EXIFExProgram(code(Slot::ExposureProgram));
    record.meteringMode = EXIFMeteringMode(code(Slot::MeteringMode));
    record.focalLength = Round(number(Slot::FocalLength), 1000);
    record.subjectDistance = number(Slot::SubjectDistance);
    record.lightSource = EXIFLightSource(code(Slot::LightSource));
    record.flash = EXIFFlash(code(Slot::Flash));
    record.isoRating = number(Slot::Iso);
    record.brightness = Round(number(Slot::Brightness), 1000);
    record.exposureBias = number(Slot::ExposureBias);
    record.maximumAperture = Round(number(Slot::MaxAperture), 1000);
    record.horizontalCcdResolution = Round(number(Slot::FocalPlaneXResolution), 1000);
    record.verticalCcdResolution = Round(number(Slot::FocalPlaneYResolution), 1000);
    record.ccdResolutionUnit = EXIFCCDResUnit(code(Slot::FocalPlaneResolutionUnit));
    record.imageSensorType = EXIFImageSensor(code(Slot::SensingMethod));
    record.compressedBitsPerPixel = Round(number(Slot::CompressedBitsPerPixel), 1000);
    record.colorSpace = EXIFColorSpace(code(Slot::ColorSpace));
    record.version = EXIFVersion(texts[static_cast<std::size_t>(Slot::ExifVersion)]);
    record.flashPixVersion = EXIFFlashVersion(texts[static_cast<std::size_t>(Slot::FlashpixVersion)]);
    record.lens = text(Slot::LensModel);
    return record;
}

// Header at base: byte-order mark (sets the stream's byte order), magic
// (not tested); returns the offset of the first directory.
std::int64_t ReadTiffHeader(BinaryStream& stream, std::int64_t base) {
    stream.SetPosition(base);
    stream.SetByteOrder(EqualsIgnoringAsciiCase(stream.ReadView(2), "II") ? ByteOrder::LittleEndian
                                                                          : ByteOrder::BigEndian);
    stream.ReadShort();
    return static_cast<std::int64_t>(stream.ReadULong());
}

// The record of the file's EXIF data, or none when it has none.
std::optional<ExifRecord> ReadFile(const FileRef& file, std::unique_ptr<BinaryStream> own) {
    Located located = Locate(file, std::move(own));
    if (!located.stream) return std::nullopt;
    BinaryStream& stream = *located.stream;
    const std::int64_t base = located.base;

    Work work;
    if (located.exifDirectoryFirst) {
        // Canon CR3: IFD0 from its own structure (its EXIF pointer, if any,
        // is not followed), then the EXIF directory from the other one.
        if (located.ifd0Base) {
            const std::int64_t ifd0Base = *located.ifd0Base;
            Walker(stream, ifd0Base, work).WalkIfd0(ifd0Base + ReadTiffHeader(stream, ifd0Base), false);
        }
        work.exifFlag = true;
        Walker(stream, base, work).WalkExif(base + ReadTiffHeader(stream, base));
    } else {
        Walker(stream, base, work).WalkIfd0(base + ReadTiffHeader(stream, base));
    }
    if (!work.exifFlag) {
        stream.Close();
        return std::nullopt;
    }
    return RecordOf(stream, work);
}

// The first of the two TIFF signatures in the bytes, counted from 0, with the
// byte order it gives; npos when neither occurs.
std::pair<std::size_t, ByteOrder> FindSignature(std::string_view bytes) {
    static constexpr std::string_view kBigEndian{"MM\x00\x2A", 4};
    static constexpr std::string_view kLittleEndian{"II\x2A\x00", 4};
    const std::size_t big = bytes.find(kBigEndian);
    const std::size_t little = bytes.find(kLittleEndian);
    if (little < big) return {little, ByteOrder::LittleEndian};
    return {big, ByteOrder::BigEndian};
}

}  // namespace

ReadResult ReadExif(const FileRef& file) {
    const auto failure = [](ReadError error) { return ReadResult{{}, error}; };

    // The file is opened once: the early checks that need its data (the
    // alias test) and the whole read use the same stream.
    std::unique_ptr<BinaryStream> own;
    try {
        own = file.OpenAsBinaryFile();
        if (!own) {
            if (!file.Exists()) return failure(ReadError::FileNotFound);
            if (file.Directory()) return failure(ReadError::Folder);
            if (file.Alias()) return failure(ReadError::Alias);
        } else if (file.Alias(*own)) {
            return failure(ReadError::Alias);
        }
    } catch (const std::exception&) {
        own.reset();
    }

    // The record is made once, when the read is over: a read that fails
    // half way gives no values.
    try {
        if (!own) throw StreamError("the file cannot be opened for reading");
        if (std::optional<ExifRecord> read = ReadFile(file, std::move(own))) return {std::move(*read), std::nullopt};
    } catch (const std::exception&) {
        return failure(ReadError::Reading);
    }
    return failure(ReadError::NoExif);
}

std::optional<std::int64_t> FindTiffHeader(BinaryStream& stream, std::string_view fileType) {
    if (IsType(fileType, "TIFF") || IsType(fileType, "JPEG")) {
        // The header is whichever signature comes first in the 65,536 bytes
        // from the stream's position: a big-endian mark further on (inside a
        // maker note or a thumbnail) must not win over the real
        // little-endian header. The bytes are looked at in widening steps,
        // since the header of most files lies in their first few hundred
        // bytes: a signature found in the first bytes is the first one in
        // all of them. (512, 2 KiB, 8 KiB, 32 KiB, 64 KiB.)
        const std::int64_t start = stream.Position();
        std::optional<std::int64_t> found;
        for (std::int64_t searched = 512;; searched = std::min(4 * searched, kHeaderSearchBytes)) {
            stream.SetPosition(start);
            const std::string_view window = stream.ReadView(searched);
            const auto [at, order] = FindSignature(window);
            if (at != std::string_view::npos) {
                stream.SetByteOrder(order);
                found = start + static_cast<std::int64_t>(at);
                break;
            }
            if (static_cast<std::int64_t>(window.size()) < searched || searched == kHeaderSearchBytes) break;
        }
        stream.SetPosition(start + kHeaderSearchBytes);
        return found;
    }
    if (IsType(fileType, "8BPS")) return PhotoshopExifPosition(stream);
    return std::nullopt;
}

double ReadRational(BinaryStream& stream) {
    const std::int32_t numerator = stream.ReadLong();
    const std::int32_t denominator = stream.ReadLong();
    if (denominator > 0) return static_cast<double>(numerator) / static_cast<double>(denominator);
    return 0;
}

}  // namespace velmora::metadata
