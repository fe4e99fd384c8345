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

// "book", four NUL bytes, "mark": the start of a macOS bookmark (alias) file.
constexpr std::string_view kBookmarkSignature{"book\0\0\0\0mark", 12};

template <typename Char>
bool IsSeparator(Char c) {
    return c == static_cast<Char>('/') || c == static_cast<Char>(std::filesystem::path::preferred_separator);
}

using NativeString = std::filesystem::path::string_type;

// "._NAME" beside NAME; a name given with a trailing separator names the
// folder before it. Empty when the path names no item. (A native string,
// not a path: most files have no companion, and a path would be split into
// its parts for nothing.)
NativeString CompanionPath(const std::filesystem::path& path) {
    using String = NativeString;
    const String& full = path.native();
    std::size_t end = full.size();
    while (end > 0 && IsSeparator(full[end - 1])) --end;
    if (end == 0) return {};
    std::size_t start = end;
    while (start > 0 && !IsSeparator(full[start - 1])) --start;
    String companion(full, 0, start);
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
    return std::filesystem::is_regular_file(path, ec);
#endif
}

// The AppleDouble companion beside path, its entries read. Most files have
// none: the one question whether it is there is all that costs then (a stat
// that finds nothing costs less than an open that fails).
std::optional<AppleDouble> LookUpCompanion(const std::filesystem::path& path) {
    const NativeString companion = CompanionPath(path);
    if (companion.empty() || !IsRegularFile(companion)) return std::nullopt;
    try {
        std::shared_ptr<BinaryStream> stream = BinaryStream::OpenAsBinaryFile(std::filesystem::path(companion));
        if (!stream) return std::nullopt;
        return AppleDouble::Read(std::move(stream));
    } catch (const StreamError&) {
        return std::nullopt;
    }
}

bool BeginsWithBookmark(BinaryStream& stream) {
    const auto saved = stream.Position();
    stream.SetPosition(0);
    const bool bookmark = stream.Read(static_cast<std::int64_t>(kBookmarkSignature.size())) == kBookmarkSignature;
    stream.SetPosition(saved);
    return bookmark;
}

}  // namespace

// What one opening of the file learnt of its companion.
struct FileRef::Opening {
    bool lookedUp = false;
    std::optional<AppleDouble> companion;
};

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

std::optional<AppleDouble> FileRef::Companion() const {
    const auto opening = opening_.lock();
    if (!opening) return LookUpCompanion(path_);
    if (!opening->lookedUp) {
        opening->companion = LookUpCompanion(path_);
        opening->lookedUp = true;
    }
    return opening->companion;
}

FinderInfo FileRef::FinderInfoOfFile() const {
#if defined(__APPLE__)
    std::array<char, 32> info{};  // the Finder info's size
    const auto got = ::getxattr(path_.c_str(), "com.apple.FinderInfo", info.data(), info.size(), 0, 0);
    if (got >= 0) return {std::string(info.data(), static_cast<std::size_t>(got))};
#endif
    if (auto companion = Companion()) return companion->Info();
    return {};
}

bool FileRef::Alias() const {
    if (path_.empty() || Directory()) return false;
    if (FinderInfoOfFile().IsAlias()) return true;
    try {
        auto stream = BinaryStream::OpenAsBinaryFile(path_);
        return stream && BeginsWithBookmark(*stream);
    } catch (const StreamError&) {
        return false;
    }
}

bool FileRef::Alias(BinaryStream& stream) const {
    if (FinderInfoOfFile().IsAlias()) return true;
    return BeginsWithBookmark(stream);
}

std::string FileRef::Name() const {
    auto name = path_.filename();
    if (name.empty()) name = path_.parent_path().filename();
    return name.string();
}

std::string FileRef::MacType() const {
    if (path_.empty()) return {};
    return FinderInfoOfFile().TypeCode();
}

std::unique_ptr<BinaryStream> FileRef::OpenAsBinaryFile() const {
    if (path_.empty()) return nullptr;
    auto stream = BinaryStream::OpenAsBinaryFile(path_);
    if (stream) {
        auto opening = std::make_shared<Opening>();
        opening_ = opening;
        stream->KeepWhileOpen(std::move(opening));
    }
    return stream;
}

std::optional<ResourceFork> FileRef::OpenResourceFork() const {
    if (path_.empty()) return std::nullopt;
#if defined(__APPLE__)
    try {
        std::shared_ptr<BinaryStream> fork = BinaryStream::OpenAsBinaryFile(path_ / "..namedfork" / "rsrc");
        if (fork && fork->Length() > 0) {
            const std::int64_t length = fork->Length();
            return ResourceFork(std::move(fork), 0, length);
        }
    } catch (const StreamError&) {
    }
#endif
    if (auto companion = Companion()) return companion->OpenResourceFork();
    return std::nullopt;
}

}  // namespace velmora::metadata
