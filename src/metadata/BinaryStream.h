// A byte stream over a file's data or over bytes in memory, with the byte
// order chosen once and carried by the stream.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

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
    // folder, no permission, a first read that fails). The file's first
    // 64 KiB are read at once and kept: most pictures need no other read.
    // Anything but a regular file (a pipe, a device) reads as empty.
    static std::unique_ptr<BinaryStream> OpenAsBinaryFile(const std::filesystem::path& path);
    // A stream over bytes held in memory (an EXIF block taken from a resource).
    static std::unique_ptr<BinaryStream> FromBytes(std::string bytes);

    // Byte offset from the start, 0 for the first byte. Any value may be set;
    // reads at a negative position or at or past the end give nothing.
    std::int64_t Position() const { return position_; }
    void SetPosition(std::int64_t position) { position_ = position; }
    virtual std::int64_t Length() const = 0;

    // The next n bytes (fewer near the end, none at or past it); the
    // position moves past what was asked for. Never allocates more than what
    // remains in the data.
    std::string Read(std::int64_t n);
    // The same bytes as Read(n), as a view that stays valid until the next
    // read or Close on this stream; no copy is made when they lie in one
    // piece in the stream's storage (a 64 KiB header search, say).
    std::string_view ReadView(std::int64_t n);
    // The bytes from offset on, at most n, that the stream already holds in
    // one piece in its storage, as a view valid until the next read or
    // Close; never reads, and leaves the position alone. Empty when it holds
    // none there (the bytes may still be in the data: Read gets them).
    std::string_view HeldView(std::int64_t offset, std::int64_t n) const;
    // Signed 16/32-bit integers in the stream's byte order; missing bytes
    // near the end read as 0.
    std::int16_t ReadShort();
    std::int32_t ReadLong();
    std::uint16_t ReadUShort() { return static_cast<std::uint16_t>(ReadShort()); }
    std::uint32_t ReadULong() { return static_cast<std::uint32_t>(ReadLong()); }
    // A length byte, then that many bytes.
    std::string ReadPString();

    // false (the default of every new stream): most significant byte first.
    bool LittleEndian = false;

    virtual void Close() = 0;

    // Keeps something alive for as long as the stream stays open (dropped by
    // Close and by the stream's end): a file reference remembers look-ups
    // made for one opening of its file this way.
    void KeepWhileOpen(std::shared_ptr<const void> companion) { keepAlive_ = std::move(companion); }

protected:
    BinaryStream() = default;
    // Copies up to n bytes at `offset` (0 <= offset < Length()) into out;
    // returns how many were copied. Throws StreamError on an I/O failure.
    virtual std::size_t ReadAt(std::int64_t offset, char* out, std::size_t n) = 0;
    // The n bytes at offset (0 <= offset < Length(), n no more than what
    // remains) as a view into the stream's own storage, valid until the
    // next read, when it holds them in one piece; else an empty view.
    virtual std::string_view ViewAt(std::int64_t offset, std::size_t n);
    // Up to n bytes from offset (0 <= offset), as far as the storage holds
    // them in one piece now, without reading; else an empty view.
    virtual std::string_view HeldAt(std::int64_t offset, std::size_t n) const;
    void DropKeptObjects() { keepAlive_.reset(); }
    // How many of the n bytes at offset the data holds (0 at a negative
    // offset or at or past the end); never more than n.
    std::int64_t Available(std::int64_t offset, std::int64_t n);

private:
    // The next N bytes (missing ones 0); the position moves past N.
    template <std::size_t N>
    std::array<std::uint8_t, N> ReadRaw();

    std::int64_t position_ = 0;
    std::shared_ptr<const void> keepAlive_;
    std::string scratch_;  // ReadView's bytes when they are not in one piece
};

}  // namespace velmora::metadata
