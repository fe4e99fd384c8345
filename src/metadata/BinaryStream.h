// A byte stream over a file's data or over bytes in memory, with the byte
// order of its integer reads kept by the stream.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "metadata/ByteOrder.h"

namespace velmora::metadata {

// Raised by a stream when the operating system fails a read (not when a read
// meets the end of the data: that just comes back short). The reader turns it
// into its "Error reading EXIF info".
class StreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class BinaryStream {
public:
    virtual ~BinaryStream();

    // Opens an existing file read-only; nullptr when it cannot be opened (a
    // folder, no permission, a first read that fails). Anything but a
    // regular file (a pipe, a device) has no data: a pipe reads as empty; a
    // device's bytes of the first read are read as data until a read goes
    // beyond them or the length is asked for, which ends them.
    static std::unique_ptr<BinaryStream> OpenAsBinaryFile(const std::filesystem::path& path);
    // A stream over bytes held in memory (an EXIF block taken from a resource).
    static std::unique_ptr<BinaryStream> FromBytes(std::string bytes);

    // Byte offset from the start, 0 for the first byte. Any value may be set;
    // reads at a negative position or at or past the end give nothing.
    std::int64_t Position() const { return position_; }
    void SetPosition(std::int64_t position) { position_ = position; }
    virtual std::int64_t Length() = 0;
    // Whether the data has a byte at position: answered by the bytes held
    // when they hold it, without asking for the length.
    bool HasByteAt(std::int64_t position) { return Holds(position, 1) || (position >= 0 && position < Length()); }

    // The next n bytes (fewer near the end, none at or past it); the
    // position moves past what was asked for. Never allocates more than what
    // remains in the data.
    std::string Read(std::int64_t n);
    // The same bytes as a view, valid until the next read or Close.
    std::string_view ReadView(std::int64_t n) {
        // Inside the bytes held: served here, inline, since the walk reads its
        // entries and values a few bytes at a time. The reader benchmark
        // shows this path paying.
        const std::int64_t start = position_;
        if (n > 0 && Holds(start, n)) {
            position_ = start + n;
            return {heldBytes_ + (start - heldStart_), static_cast<std::size_t>(n)};
        }
        return ReadViewBeyondHeld(n);
    }
    // Signed and unsigned 16/32-bit integers in the stream's byte order;
    // missing bytes near the end read as 0.
    std::int16_t ReadShort() { return static_cast<std::int16_t>(ReadUShort()); }
    std::int32_t ReadLong() { return static_cast<std::int32_t>(ReadULong()); }
    std::uint16_t ReadUShort();
    std::uint32_t ReadULong();

    // Most significant byte first for every new stream.
    ByteOrder Order() const { return order_; }
    void SetByteOrder(ByteOrder order) { order_ = order; }

    virtual void Close() = 0;

    // Keeps something alive for as long as the stream stays open (dropped by
    // Close and by the stream's end).
    void KeepWhileOpen(std::shared_ptr<const void> companion) { keepAlive_ = std::move(companion); }

protected:
    BinaryStream() = default;
    // Up to n bytes at offset (0 <= offset, 0 < n <= kViewBytes), fewer at
    // the end of the data, as a view valid until the next call. Throws
    // StreamError on an I/O failure.
    virtual std::string_view ViewAt(std::int64_t offset, std::size_t n) = 0;
    // Copies up to n bytes at offset (0 <= offset) into out; returns how many
    // were copied, fewer at the end of the data. By default through ViewAt.
    virtual std::size_t CopyAt(std::int64_t offset, char* out, std::size_t n);
    void DropKeptObjects() { keepAlive_.reset(); }

    // The run of the data that the stream holds in memory, from offset
    // start: reads that fall inside it are served from it without a call to
    // ViewAt. A stream sets it whenever the bytes it holds change.
    void SetHeld(std::int64_t start, const char* bytes, std::size_t size) {
        heldStart_ = start;
        heldBytes_ = bytes;
        heldSize_ = size;
    }
    std::int64_t HeldStart() const { return heldStart_; }
    std::size_t HeldSize() const { return heldSize_; }
    // Whether the held bytes hold all n (n >= 1) from start on.
    bool Holds(std::int64_t start, std::int64_t n) const {
        return start >= heldStart_ && start - heldStart_ <= static_cast<std::int64_t>(heldSize_) &&
               n <= static_cast<std::int64_t>(heldSize_) - (start - heldStart_);
    }

    // The most that ViewAt is asked for: the header search's window.
    static constexpr std::size_t kViewBytes = 64 * 1024;

private:
    // The n bytes at the position (missing ones 0); the position moves past n.
    template <std::size_t N>
    void ReadPadded(char (&out)[N]);
    // ReadView of bytes that are not all held.
    std::string_view ReadViewBeyondHeld(std::int64_t n);

    std::int64_t position_ = 0;
    ByteOrder order_ = ByteOrder::BigEndian;
    std::int64_t heldStart_ = 0;
    const char* heldBytes_ = nullptr;
    std::size_t heldSize_ = 0;
    std::shared_ptr<const void> keepAlive_;
    std::string large_;  // ReadView's bytes when there are more than ViewAt gives
};

}  // namespace velmora::metadata
