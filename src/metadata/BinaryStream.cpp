#include "metadata/BinaryStream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#if defined(__unix__) || defined(__APPLE__)
#define VELMORA_POSIX_FILES 1
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmora::metadata {

namespace {

constexpr std::int64_t kMaxPosition = std::numeric_limits<std::int64_t>::max();

// Position + n without overflow (a stream position never wraps around).
std::int64_t Advance(std::int64_t position, std::int64_t n) {
    if (n <= 0) return position;
    if (position > kMaxPosition - n) return kMaxPosition;
    return position + n;
}

// ---------------------------------------------------------------------------
// Bytes held in memory.

class MemoryStream final : public BinaryStream {
public:
    explicit MemoryStream(std::string bytes) : bytes_(std::move(bytes)) { SetHeld(0, bytes_.data(), bytes_.size()); }

    std::int64_t Length() override { return static_cast<std::int64_t>(bytes_.size()); }
    void Close() override {
        SetHeld(0, nullptr, 0);
        std::string().swap(bytes_);
        DropKeptObjects();
    }

protected:
    std::string_view ViewAt(std::int64_t offset, std::size_t n) override {
        if (static_cast<std::uint64_t>(offset) >= bytes_.size()) return {};
        return std::string_view(bytes_).substr(static_cast<std::size_t>(offset), n);
    }

private:
    std::string bytes_;
};

// ---------------------------------------------------------------------------
// A file's data. The stream holds one run of the file's bytes, at most
// 64 KiB: opening reads the first few KiB, which hold the EXIF data of most
// pictures, and the run grows only when a read asks for bytes beyond it.

constexpr std::size_t kFirstRead = 8 * 1024;

class FileStream final : public BinaryStream {
public:
#if VELMORA_POSIX_FILES
    explicit FileStream(int fd) : fd_(fd) {}
#else
    FileStream(std::FILE* file, std::int64_t length) : file_(file), length_(length) {}
#endif
    ~FileStream() override { FileStream::Close(); }

    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

#if VELMORA_POSIX_FILES
    enum class Opened{File, Folder, Failed};

    // The first read: it tells a folder from a file, and a first read that
    // comes back short gives the file's length. Otherwise the length is
    // asked for only once a read goes beyond these bytes: most pictures'
    // EXIF data lies within them. The reader benchmark shows the saved fstat
    // paying.
    Opened Prime() {
        const ssize_t got = ::pread(fd_, Buffer(), kFirstRead, 0);
        if (got < 0) {
            switch (errno) {
            case EISDIR: return Opened::Folder;
            case ESPIPE:  // a pipe, a terminal, a socket: no data to read
            case EINVAL:
            case ENXIO:
            case EAGAIN: length_ = 0; return Opened::File;
            default: return Opened::Failed;
            }
        }
        SetHeld(0, buffer_.get(), static_cast<std::size_t>(got));
        if (HeldSize() < kFirstRead) length_ = got;
        return Opened::File;
    }
#endif

    std::int64_t Length() override {
        if (length_ < 0) LearnLength();
        return length_;
    }

    void Close() override {
#if VELMORA_POSIX_FILES
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
#else
        if (file_ != nullptr) {
            std::fclose(file_);
            file_ = nullptr;
        }
#endif
        SetHeld(0, nullptr, 0);
        buffer_.reset();
        DropKeptObjects();
    }

protected:
    std::string_view ViewAt(std::int64_t offset, std::size_t n) override {
        const std::int64_t end = std::min(Advance(offset, static_cast<std::int64_t>(n)), Length());
        if (offset >= end) return {};
        const std::int64_t heldStart = HeldStart();
        const std::size_t heldSize = HeldSize();
        const std::int64_t heldEnd = heldStart + static_cast<std::int64_t>(heldSize);
        if (offset < heldStart || end > heldEnd) {
            if (offset >= heldStart && offset <= heldEnd && end - heldStart <= static_cast<std::int64_t>(kViewBytes)) {
                // Just beyond the bytes held: they grow, to twice their size
                // when that serves, so that a search that widens step by step
                // or a walk that moves on reads a few times, not at each step.
                const std::int64_t grown = std::min({std::max(end, heldEnd + static_cast<std::int64_t>(heldSize)),
                                                     heldStart + static_cast<std::int64_t>(kViewBytes),
                                                     Length()});
                Load(heldStart, heldEnd, grown);
            } else {
                const std::int64_t wanted =
                    std::min(std::max(end, offset + static_cast<std::int64_t>(kFirstRead)), Length());
                Load(offset, offset, wanted);
            }
        }
        // Fewer when the file shrank under the stream.
        if (!Holds(offset, 1)) return {};
        const auto from = static_cast<std::size_t>(offset - HeldStart());
        return std::string_view(buffer_.get() + from, std::min(n, HeldSize() - from));
    }

    std::size_t CopyAt(std::int64_t offset, char* out, std::size_t n) override {
        const std::int64_t end = std::min(Advance(offset, static_cast<std::int64_t>(n)), Length());
        if (offset >= end) return 0;
        const std::size_t got = RawRead(offset, out, static_cast<std::size_t>(end - offset));
        if (got < static_cast<std::size_t>(end - offset)) Shrank();
        return got;
    }

private:
    // Room for the most the stream holds, kViewBytes, made at the first read
    // and left unfilled: the held bytes grow in place, and only the pages
    // that reads fill are ever touched.
    char* Buffer() {
        if (!buffer_) buffer_.reset(new char[kViewBytes]);
        return buffer_.get();
    }

    // The held bytes become those from `start` to `end` (at most kViewBytes
    // apart), of which those up to `from` are held already.
    void Load(std::int64_t start, std::int64_t from, std::int64_t end) {
        const auto keep = static_cast<std::size_t>(from - start);
        const auto want = static_cast<std::size_t>(end - from);
        char* buffer = Buffer();
        SetHeld(start, buffer, keep);  // what is held stays held should the read fail
        const std::size_t got = RawRead(from, buffer + keep, want);
        SetHeld(start, buffer, keep + got);
        if (got < want) Shrank();
    }

    // A read came back short before the length the system gave: the file
    // shrank under the stream. The length is asked for again.
    void Shrank() { LearnLength(); }

    // The size of a regular file; anything else (a device) has no data. The
    // bytes held beyond it are gone: the file shrank since they were read.
    void LearnLength() {
#if VELMORA_POSIX_FILES
        if (fd_ < 0) throw StreamError("read on a closed stream");
        struct stat info {};
        if (::fstat(fd_, &info) != 0)
            throw StreamError(std::string("cannot get the file's size: ") + std::strerror(errno));
        length_ = S_ISREG(info.st_mode) ? static_cast<std::int64_t>(info.st_size) : 0;
#else
        if (length_ < 0) length_ = 0;
#endif
        const std::int64_t keep = std::max<std::int64_t>(length_ - HeldStart(), 0);
        if (static_cast<std::int64_t>(HeldSize()) > keep)
            SetHeld(HeldStart(), buffer_.get(), static_cast<std::size_t>(keep));
    }

    // Reads up to n bytes at offset; fewer only at the end of the file.
    std::size_t RawRead(std::int64_t offset, char* out, std::size_t n) {
#if VELMORA_POSIX_FILES
        if (fd_ < 0) throw StreamError("read on a closed stream");
        std::size_t total = 0;
        while (total < n) {
            const ssize_t got =
                ::pread(fd_, out + total, n - total, static_cast<off_t>(offset) + static_cast<off_t>(total));
            if (got < 0) {
                if (errno == EINTR) continue;
                throw StreamError(std::string("read failed: ") + std::strerror(errno));
            }
            if (got == 0) break;
            total += static_cast<std::size_t>(got);
        }
        return total;
#else
        if (file_ == nullptr) throw StreamError("read on a closed stream");
#if defined(_WIN32)
        const bool sought = ::_fseeki64(file_, offset, SEEK_SET) == 0;
#else
        const bool sought = offset <= static_cast<std::int64_t>(std::numeric_limits<long>::max()) &&
                            std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0;
#endif
        if (!sought) throw StreamError("seek failed");
        const std::size_t got = std::fread(out, 1, n, file_);
        if (got < n && std::ferror(file_)) {
            std::clearerr(file_);
            throw StreamError("read failed");
        }
        return got;
#endif
    }

#if VELMORA_POSIX_FILES
    int fd_ = -1;
#else
    std::FILE* file_ = nullptr;
#endif
    std::int64_t length_ = -1;        // not known yet
    std::unique_ptr<char[]> buffer_;  // kViewBytes, the held ones first
};

}  // namespace

BinaryStream::~BinaryStream() = default;

std::size_t BinaryStream::CopyAt(std::int64_t offset, char* out, std::size_t n) {
    std::size_t copied = 0;
    while (copied < n) {
        const std::string_view bytes =
            ViewAt(Advance(offset, static_cast<std::int64_t>(copied)), std::min(n - copied, kViewBytes));
        if (bytes.empty()) break;
        std::memcpy(out + copied, bytes.data(), bytes.size());
        copied += bytes.size();
    }
    return copied;
}

template <std::size_t N>
void BinaryStream::ReadPadded(char (&out)[N]) {
    const std::string_view bytes = ReadView(static_cast<std::int64_t>(N));
    std::fill(std::copy(bytes.begin(), bytes.end(), out), out + N, '\0');
}

std::unique_ptr<BinaryStream> BinaryStream::OpenAsBinaryFile(const std::filesystem::path& path) {
#if VELMORA_POSIX_FILES
    int fd = -1;
    do {
        // Non-blocking, so that opening a named pipe does not wait for a
        // writer; a regular file reads as always.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    auto stream = std::make_unique<FileStream>(fd);
    // A folder opens but does not read; neither does a file the system
    // fails to read from the start.
    if (stream->Prime() != FileStream::Opened::File) return nullptr;
    return stream;
#else
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return nullptr;
    std::FILE* file = nullptr;
#if defined(_WIN32)
    file = ::_wfopen(path.c_str(), L"rb");
#else
    file = std::fopen(path.string().c_str(), "rb");
#endif
    if (file == nullptr) return nullptr;
    std::setvbuf(file, nullptr, _IONBF, 0);  // the stream holds its own bytes
    const auto size = std::filesystem::file_size(path, ec);
    const std::int64_t length = ec ? 0 : static_cast<std::int64_t>(size);
    return std::make_unique<FileStream>(file, length);
#endif
}

std::unique_ptr<BinaryStream> BinaryStream::FromBytes(std::string bytes) {
    return std::make_unique<MemoryStream>(std::move(bytes));
}

std::string BinaryStream::Read(std::int64_t n) {
    if (n <= static_cast<std::int64_t>(kViewBytes)) return std::string(ReadView(n));
    // A large read goes straight into its result, sized by what remains.
    const std::int64_t start = position_;
    position_ = Advance(position_, n);
    std::string result;
    if (start < 0 || start >= Length()) return result;
    result.resize(static_cast<std::size_t>(std::min(n, Length() - start)));
    result.resize(CopyAt(start, result.data(), result.size()));
    return result;
}

std::string_view BinaryStream::ReadViewBeyondHeld(std::int64_t n) {
    const std::int64_t start = position_;
    position_ = Advance(position_, n);
    if (n <= 0 || start < 0) return {};
    if (n <= static_cast<std::int64_t>(kViewBytes)) return ViewAt(start, static_cast<std::size_t>(n));
    position_ = start;
    large_ = Read(n);
    return large_;
}

std::uint16_t BinaryStream::ReadUShort() {
    char bytes[2];
    ReadPadded(bytes);
    return Load16(bytes, order_);
}

std::uint32_t BinaryStream::ReadULong() {
    char bytes[4];
    ReadPadded(bytes);
    return Load32(bytes, order_);
}

}  // namespace velmora::metadata
