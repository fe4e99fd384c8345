#include "metadata/FileRef.h"

#include <array>
#include <cstdint>
#include <system_error>
#include <utility>

#if defined(__APPLE__)
#include <sys/xattr.h>
#endif
#if defined(__unix__) || defined(__APPLE__)
#include <sys/stat.h>
#endif

namespace velmora::metadata {

namespace {

constexpr std::uint32_t kAppleDoubleMagic = 0x00051607;
constexpr std::int64_t kAppleDoubleHeaderSize = 26;
constexpr std::int64_t kAppleDoubleEntrySize = 12;
constexpr std::uint32_t kEntryResourceFork = 2;
constexpr std::uint32_t kEntryFinderInfo = 9;

// "book", four NUL bytes, "mark": the start of a macOS bookmark (alias) file.
constexpr std::string_view kBookmarkSignature{"book\0\0\0\0mark", 12};

template <typename Char>
bool IsSeparator(Char c) {
    return c == static_cast<Char>('/') || c == static_cast<Char>(std::filesystem::path::preferred_separator);
}

using NativeString = std::filesystem::path::string_type;

// "._NAME" beside NAME; a name given with a trailing separator names the
// folder before it. Built on the path's own text, without parsing it into
// components: this runs for every read.
// Written into a string of the calling thread kept from one read to the
// next; empty when the path names no item.
const NativeString& CompanionPath(const std::filesystem::path& path) {
    using String = NativeString;
    thread_local String companion;
    companion.clear();
    const String& full = path.native();
    std::size_t end = full.size();
    while (end > 0 && IsSeparator(full[end - 1])) --end;
    if (end == 0) return companion;
    std::size_t start = end;
    while (start > 0 && !IsSeparator(full[start - 1])) --start;
    companion.append(full, 0, start);
    companion.push_back(static_cast<String::value_type>('.'));
    companion.push_back(static_cast<String::value_type>('_'));
    companion.append(full, start, end - start);
    return companion;
}

// Whether a regular file is there (a link is followed).
bool IsRegularFile(const NativeString& path) {
#if defined(__unix__) || defined(__APPLE__)
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
#else
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(path), ec);
#endif
}

}  // namespace

// What is known of the companion during one opening of the file.
struct FileRef::CompanionState {
    bool absent = false;
};

namespace {

// One entry of the AppleDouble companion beside path, read from the file
// without taking more than the entry (and the file) holds; empty when there
// is no companion, no such entry, or the companion is damaged. `absent`,
// when given, tells that the companion is known to be missing, and learns it.
std::string CompanionEntry(const std::filesystem::path& path, std::uint32_t wantedId, bool* absent) {
    if (absent != nullptr && *absent) return {};
    // Valid until the next look-up on this thread, which nothing below makes.
    const NativeString& companion = CompanionPath(path);
    if (companion.empty()) return {};
    // Most files have no companion: asking whether it exists costs less
    // than a failed open.
    if (!IsRegularFile(companion)) {
        if (absent != nullptr) *absent = true;
        return {};
    }
    try {
        auto stream = BinaryStream::OpenAsBinaryFile(std::filesystem::path(companion));
        if (!stream) {
            if (absent != nullptr) *absent = true;
            return {};
        }
        stream->LittleEndian = false;
        if (stream->ReadULong() != kAppleDoubleMagic) return {};
        stream->SetPosition(kAppleDoubleHeaderSize - 2);
        const std::uint16_t count = stream->ReadUShort();
        const std::int64_t length = stream->Length();
        for (std::uint16_t i = 0; i < count; ++i) {
            const std::int64_t entry = kAppleDoubleHeaderSize + std::int64_t{i} * kAppleDoubleEntrySize;
            if (entry > length || length - entry < kAppleDoubleEntrySize) break;
            stream->SetPosition(entry);
            const std::uint32_t id = stream->ReadULong();
            const std::int64_t offset = stream->ReadULong();
            const std::int64_t size = stream->ReadULong();
            if (id != wantedId) continue;
            if (offset > length || length - offset < size) continue;  // damaged: absent
            stream->SetPosition(offset);
            std::string bytes = stream->Read(size);
            stream->Close();
            return bytes;
        }
    } catch (const StreamError&) {
    }
    return {};
}

// The Finder info of the file: the system's own on macOS, else the
// AppleDouble companion's; empty when it has none.
std::string FinderInfo(const std::filesystem::path& path, bool* absent) {
#if defined(__APPLE__)
    std::array<char, 32> info{};  // the Finder info's size
    const auto got = ::getxattr(path.c_str(), "com.apple.FinderInfo", info.data(), info.size(), 0, 0);
    if (got >= 0) return std::string(info.data(), static_cast<std::size_t>(got));
#endif
    return CompanionEntry(path, kEntryFinderInfo, absent);
}

AppleDouble FinderInfoOf(const std::filesystem::path& path, bool* absent) {
    AppleDouble info;
    info.finderInfo = FinderInfo(path, absent);
    return info;
}

bool BeginsWithBookmark(BinaryStream& stream) {
    const auto saved = stream.Position();
    stream.SetPosition(0);
    const bool bookmark = stream.ReadView(static_cast<std::int64_t>(kBookmarkSignature.size())) == kBookmarkSignature;
    stream.SetPosition(saved);
    return bookmark;
}

}  // namespace

FileRef::FileRef(std::filesystem::path path) : path_(std::move(path)) {}

std::filesystem::path FileRef::AbsolutePath() const {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(path_, ec);
    return ec ? path_ : absolute;
}

bool FileRef::Exists() const {
    std::error_code ec;
    return !path_.empty() && std::filesystem::exists(path_, ec);
}

bool FileRef::Directory() const {
    std::error_code ec;
    return !path_.empty() && std::filesystem::is_directory(path_, ec);
}

bool FileRef::Alias() const {
    if (path_.empty() || Directory()) return false;
    if (FinderInfoOf(path_, KnownAbsent()).IsAlias()) return true;
    try {
        auto stream = BinaryStream::OpenAsBinaryFile(path_);
        return stream && BeginsWithBookmark(*stream);
    } catch (const StreamError&) {
        return false;
    }
}

bool FileRef::Alias(BinaryStream& stream) const {
    if (FinderInfoOf(path_, KnownAbsent()).IsAlias()) return true;
    return BeginsWithBookmark(stream);
}

std::string FileRef::Name() const {
    auto name = path_.filename();
    if (name.empty()) name = path_.parent_path().filename();
    return name.string();
}

std::string FileRef::MacType() const {
    if (path_.empty()) return {};
    return FinderInfoOf(path_, KnownAbsent()).TypeCode();
}

std::unique_ptr<BinaryStream> FileRef::OpenAsBinaryFile() const {
    if (path_.empty()) return nullptr;
    auto stream = BinaryStream::OpenAsBinaryFile(path_);
    if (stream) {
        auto state = std::make_shared<CompanionState>();
        companion_ = state;
        stream->KeepWhileOpen(std::move(state));
    }
    return stream;
}

bool* FileRef::KnownAbsent() const {
    const auto state = companion_.lock();
    // The stream holds the other reference, so the state outlives this call
    // for as long as the stream stays open.
    return state ? &state->absent : nullptr;
}

std::optional<ResourceFork> FileRef::OpenResourceFork() const {
    if (path_.empty()) return std::nullopt;
#if defined(__APPLE__)
    try {
        if (auto fork = BinaryStream::OpenAsBinaryFile(path_ / "..namedfork" / "rsrc")) {
            std::string bytes = fork->Read(fork->Length());
            fork->Close();
            if (!bytes.empty()) return ResourceFork(std::move(bytes));
        }
    } catch (const StreamError&) {
    }
#endif
    std::string bytes = CompanionEntry(path_, kEntryResourceFork, KnownAbsent());
    if (bytes.empty()) return std::nullopt;
    return ResourceFork(std::move(bytes));
}

}  // namespace velmora::metadata
