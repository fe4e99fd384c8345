#include "metadata/BinaryStream.h"

#include <algorithm>
#include <array>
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
    explicit MemoryStream(std::string bytes) : bytes_(std::move(bytes)) {}

    std::int64_t Length() const override { return static_cast<std::int64_t>(bytes_.size()); }
    void Close() override {
        bytes_.clear();
        bytes_.shrink_to_fit();
        DropKeptObjects();
    }

protected:
    std::size_t ReadAt(std::int64_t offset, char* out, std::size_t n) override {
        const auto size = bytes_.size();
        const auto start = static_cast<std::size_t>(offset);
        if (offset < 0 || start >= size) return 0;
        const std::size_t count = std::min(n, size - start);
        std::memcpy(out, bytes_.data() + start, count);
        return count;
    }

    std::string_view ViewAt(std::int64_t offset, std::size_t n) override {
        const auto start = static_cast<std::size_t>(offset);
        if (offset < 0 || start > bytes_.size() || bytes_.size() - start < n) return {};
        return std::string_view(bytes_).substr(start, n);
    }

    std::string_view HeldAt(std::int64_t offset, std::size_t n) const override {
        const auto start = static_cast<std::size_t>(offset);
        if (start >= bytes_.size()) return {};
        return std::string_view(bytes_).substr(start, n);
    }

private:
    std::string bytes_;
};

// ---------------------------------------------------------------------------
// A file's data, read in large blocks on demand: a picture's header usually
// lies in its first block, so a whole read of it costs one read call.

constexpr std::size_t kBlockSize = 64 * 1024;

// Each thread keeps one block of its own outside the heap: a read of one
// picture after another reuses the same memory, and the heap is left to the
// texts that the reads return. A second stream open at the same time (an
// AppleDouble companion's) takes its block from the heap.
class Block {
public:
    Block() = default;
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block() { Release(); }

    char* Get() {
        if (data_ == nullptr) {
            Storage& own = ThreadStorage();
            if (!own.inUse) {
                own.inUse = true;
                data_ = own.bytes.data();
                borrowed_ = true;
            } else {
                heap_.reset(new char[kBlockSize]);  // left unfilled: reads overwrite it
                data_ = heap_.get();
            }
        }
        return data_;
    }

    // The block as it stands; only meaningful once Get has been called.
    const char* Data() const { return data_; }

    void Release() {
        if (borrowed_) ThreadStorage().inUse = false;
        borrowed_ = false;
        heap_.reset();
        data_ = nullptr;
    }

private:
    struct Storage {
        std::array<char, kBlockSize> bytes;
        bool inUse = false;
    };
    static Storage& ThreadStorage() {
        thread_local Storage storage;
        return storage;
    }

    char* data_ = nullptr;
    bool borrowed_ = false;
    std::unique_ptr<char[]> heap_;
};

class FileStream final : public BinaryStream {
public:
#if VELMORA_POSIX_FILES
    explicit FileStream(int fd) : fd_(fd) {}
#else
    FileStream(std::FILE* file, std::int64_t length) : file_(file), length_(length), lengthKnown_(true) {}
#endif
    ~FileStream() override { FileStream::Close(); }

    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

#if VELMORA_POSIX_FILES
    enum class Opened { File, Folder, Failed };

    // Reads the first block at once: most reads need nothing else, and a
    // first block shorter than a block gives the file's length without
    // asking the system for it.
    Opened Prime() {
        const ssize_t got = ::pread(fd_, block_.Get(), kBlockSize, 0);
        if (got < 0) {
            switch (errno) {
                case EISDIR:
                    return Opened::Folder;
                case ESPIPE:  // a pipe, a terminal, a socket: no data to read
                case EINVAL:
                case ENXIO:
                case EAGAIN:
                    lengthKnown_ = true;
                    length_ = 0;
                    return Opened::File;
                default:
                    return Opened::Failed;
            }
        }
        blockStart_ = 0;
        blockSize_ = static_cast<std::size_t>(got);
        if (blockSize_ < kBlockSize) {
            lengthKnown_ = true;
            length_ = got;
        } else {
            // More may follow: the system tells how much, and whether this
            // is a regular file at all (a device without end reads empty).
            LearnLength();
            if (length_ == 0) blockSize_ = 0;
        }
        return Opened::File;
    }
#endif

    std::int64_t Length() const override {
        if (!lengthKnown_) LearnLength();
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
        block_.Release();
        blockStart_ = -1;
        blockSize_ = 0;
        DropKeptObjects();
    }

protected:
    std::size_t ReadAt(std::int64_t offset, char* out, std::size_t n) override {
        if (offset < 0 || n == 0) return 0;
        std::size_t copied = 0;
        while (copied < n) {
            const std::size_t want = n - copied;
            // Served from the cached block when it holds the offset.
            if (Holds(offset)) {
                const auto inBlock = static_cast<std::size_t>(offset - blockStart_);
                const std::size_t count = std::min(want, blockSize_ - inBlock);
                std::memcpy(out + copied, block_.Get() + inBlock, count);
                copied += count;
                offset += static_cast<std::int64_t>(count);
                continue;
            }
            if (offset >= Length()) break;
            // A large request goes straight into the caller's buffer.
            if (want >= kBlockSize) {
                const std::size_t got = RawRead(offset, out + copied, want);
                if (got == 0) break;
                copied += got;
                offset += static_cast<std::int64_t>(got);
                continue;
            }
            if (!LoadBlock(offset)) break;
        }
        return copied;
    }

    std::string_view ViewAt(std::int64_t offset, std::size_t n) override {
        if (offset < 0 || n > kBlockSize) return {};
        if (!Holds(offset)) {
            if (offset >= Length() || !LoadBlock(offset)) return {};
        }
        const auto inBlock = static_cast<std::size_t>(offset - blockStart_);
        if (blockSize_ - inBlock < n) return {};
        return std::string_view(block_.Get() + inBlock, n);
    }

    std::string_view HeldAt(std::int64_t offset, std::size_t n) const override {
        if (!Holds(offset)) return {};
        const auto inBlock = static_cast<std::size_t>(offset - blockStart_);
        std::size_t count = std::min(n, blockSize_ - inBlock);
        // Never past the length the stream gives (a file that shrank after
        // its block was read ends there).
        if (lengthKnown_) {
            if (offset >= length_) return {};
            count = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), length_ - offset));
        }
        return std::string_view(block_.Data() + inBlock, count);
    }

private:
    bool Holds(std::int64_t offset) const {
        return blockStart_ >= 0 && offset >= blockStart_ && offset - blockStart_ < static_cast<std::int64_t>(blockSize_);
    }

    // The size of a regular file; anything else (a device) has no data.
    void LearnLength() const {
#if VELMORA_POSIX_FILES
        if (fd_ < 0) throw StreamError("read on a closed stream");
        struct stat info {};
        if (::fstat(fd_, &info) != 0) throw StreamError(std::string("cannot get the file's size: ") + std::strerror(errno));
        length_ = S_ISREG(info.st_mode) ? static_cast<std::int64_t>(info.st_size) : 0;
#endif
        lengthKnown_ = true;
    }

    // Loads the block that holds offset; false at the end of the data.
    bool LoadBlock(std::int64_t offset) {
        const std::int64_t start = offset - offset % static_cast<std::int64_t>(kBlockSize);
        blockStart_ = -1;
        blockSize_ = 0;
        const std::size_t got = RawRead(start, block_.Get(), kBlockSize);
        if (got == 0) return false;
        blockStart_ = start;
        blockSize_ = got;
        // A file that shrank under us: the data ends where reads end.
        return offset - start < static_cast<std::int64_t>(got);
    }

    // Reads up to n bytes at offset; fewer only at the end of the file.
    std::size_t RawRead(std::int64_t offset, char* out, std::size_t n) {
#if VELMORA_POSIX_FILES
        if (fd_ < 0) throw StreamError("read on a closed stream");
        // A regular file's reads come back short only at its end, which
        // the length tells: no read is spent to meet it.
        const std::int64_t length = Length();
        if (offset >= length) return 0;
        n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), length - offset));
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
    mutable std::int64_t length_ = 0;
    mutable bool lengthKnown_ = false;
    Block block_;
    std::int64_t blockStart_ = -1;
    std::size_t blockSize_ = 0;
};

}  // namespace

BinaryStream::~BinaryStream() = default;

std::string_view BinaryStream::ViewAt(std::int64_t, std::size_t) { return {}; }

std::string_view BinaryStream::HeldAt(std::int64_t, std::size_t) const { return {}; }

std::string_view BinaryStream::HeldView(std::int64_t offset, std::int64_t n) const {
    if (offset < 0 || n <= 0) return {};
    return HeldAt(offset, static_cast<std::size_t>(n));
}

std::int64_t BinaryStream::Available(std::int64_t offset, std::int64_t n) {
    const std::int64_t length = Length();
    if (offset < 0 || offset >= length || n <= 0) return 0;
    return std::min(n, length - offset);  // offset < length: no overflow
}

template <std::size_t N>
std::array<std::uint8_t, N> BinaryStream::ReadRaw() {
    std::array<char, N> raw{};
    const std::int64_t start = position_;
    position_ = Advance(position_, static_cast<std::int64_t>(N));
    // Held whole: no length to ask for and nothing to read.
    if (const auto held = HeldView(start, static_cast<std::int64_t>(N)); held.size() == N) {
        std::array<std::uint8_t, N> bytes{};
        for (std::size_t i = 0; i < N; ++i) bytes[i] = static_cast<std::uint8_t>(held[i]);
        return bytes;
    }
    const auto available = static_cast<std::size_t>(Available(start, static_cast<std::int64_t>(N)));
    if (available > 0) ReadAt(start, raw.data(), available);
    std::array<std::uint8_t, N> bytes{};
    for (std::size_t i = 0; i < N; ++i) bytes[i] = static_cast<std::uint8_t>(raw[i]);
    return bytes;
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
    std::setvbuf(file, nullptr, _IONBF, 0);  // the stream keeps its own block
    const auto size = std::filesystem::file_size(path, ec);
    const std::int64_t length = ec ? 0 : static_cast<std::int64_t>(size);
    return std::make_unique<FileStream>(file, length);
#endif
}

std::unique_ptr<BinaryStream> BinaryStream::FromBytes(std::string bytes) {
    return std::make_unique<MemoryStream>(std::move(bytes));
}

std::string BinaryStream::Read(std::int64_t n) {
    std::string result;
    if (n <= 0) return result;
    const std::int64_t start = position_;
    position_ = Advance(position_, n);
    if (const auto held = HeldView(start, n); static_cast<std::int64_t>(held.size()) == n) return std::string(held);
    const auto count = static_cast<std::size_t>(Available(start, n));
    if (count == 0) return result;
    // In one piece in the stream's storage: one copy, no zero-filling.
    if (const auto view = ViewAt(start, count); view.size() == count) return std::string(view);
    result.resize(count);
    const std::size_t got = ReadAt(start, result.data(), result.size());
    result.resize(got);
    return result;
}

std::string_view BinaryStream::ReadView(std::int64_t n) {
    if (n <= 0) return {};
    const std::int64_t start = position_;
    position_ = Advance(position_, n);
    if (const auto held = HeldView(start, n); static_cast<std::int64_t>(held.size()) == n) return held;
    const auto count = static_cast<std::size_t>(Available(start, n));
    if (count == 0) return {};
    if (const auto view = ViewAt(start, count); view.size() == count) return view;
    scratch_.resize(count);
    scratch_.resize(ReadAt(start, scratch_.data(), scratch_.size()));
    return scratch_;
}

std::int16_t BinaryStream::ReadShort() {
    const auto b = ReadRaw<2>();
    const unsigned value = LittleEndian ? (static_cast<unsigned>(b[1]) << 8) | b[0]
                                        : (static_cast<unsigned>(b[0]) << 8) | b[1];
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

std::int32_t BinaryStream::ReadLong() {
    const auto b = ReadRaw<4>();
    std::uint32_t value = 0;
    if (LittleEndian) {
        value = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    } else {
        value = (static_cast<std::uint32_t>(b[0]) << 24) | (static_cast<std::uint32_t>(b[1]) << 16) |
                (static_cast<std::uint32_t>(b[2]) << 8) | static_cast<std::uint32_t>(b[3]);
    }
    return static_cast<std::int32_t>(value);
}

std::string BinaryStream::ReadPString() {
    const std::string length = Read(1);
    if (length.empty()) return {};
    return Read(static_cast<unsigned char>(length[0]));
}

}  // namespace velmora::metadata
