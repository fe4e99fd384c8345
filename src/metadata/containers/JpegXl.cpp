// JPEG XL files in the box container (signature box "JXL "): the EXIF block
// is a top-level Exif box, or a brob box whose payload begins with the type
// Exif and goes on with that box's payload compressed with Brotli. Either
// payload begins with a 32-bit count of bytes to skip to the TIFF header.

#include <algorithm>
#include <string>
#include <utility>

#include "metadata/BinaryStream.h"
#include "metadata/containers/ContainerBytes.h"

#if VELMORA_HAVE_BROTLI
#include <brotli/decode.h>
#endif

namespace velmora::metadata::containers {

namespace {

// A decompressed EXIF block larger than this is taken for a damaged (or
// hostile) box: real ones are a few dozen KiB.
constexpr std::size_t kDecompressedLimit = std::size_t{16} << 20;
// Compressed bytes handed to the decoder at a time.
constexpr std::int64_t kInputChunk = 64 * 1024;

#if VELMORA_HAVE_BROTLI
// The Brotli stream in [offset, offset + length) decompressed, or false when
// it is damaged, ends early or expands past the limit.
bool Decompress(BinaryStream& stream, std::int64_t offset, std::int64_t length, std::string& out) {
    BrotliDecoderState* decoder = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (decoder == nullptr) return false;
    out.clear();
    std::string output(64 * 1024, '\0');
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT;
    std::int64_t consumed = 0;
    std::string input;
    const uint8_t* next = nullptr;
    size_t available = 0;
    while (true) {
        if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) {
            if (consumed == length) break;  // the stream ends before the Brotli data does
            const std::int64_t chunk = std::min(kInputChunk, length - consumed);
            input.assign(BytesAt(stream, offset + consumed, chunk));
            if (input.empty()) break;
            consumed += chunk;
            next = reinterpret_cast<const uint8_t*>(input.data());
            available = input.size();
        }
        uint8_t* nextOut = reinterpret_cast<uint8_t*>(output.data());
        size_t room = output.size();
        result = BrotliDecoderDecompressStream(decoder, &available, &next, &room, &nextOut, nullptr);
        const std::size_t produced = output.size() - room;
        if (produced > kDecompressedLimit - out.size()) {
            result = BROTLI_DECODER_RESULT_ERROR;
            break;
        }
        out.append(output.data(), produced);
        if (result == BROTLI_DECODER_RESULT_SUCCESS || result == BROTLI_DECODER_RESULT_ERROR) break;
    }
    BrotliDecoderDestroyInstance(decoder);
    return result == BROTLI_DECODER_RESULT_SUCCESS;
}

ContainerExif CompressedExif(BinaryStream& stream, const Box& brob) {
    std::string payload;
    if (!Decompress(stream, brob.payload + 4, brob.end - brob.payload - 4, payload)) {
        return NoExif(ContainerKind::JpegXl);
    }
    return TiffBehindSkipCount(ContainerKind::JpegXl, std::move(payload));
}
#else
ContainerExif CompressedExif(BinaryStream&, const Box&) { return NoExif(ContainerKind::JpegXl); }
#endif

}  // namespace

bool ReadsCompressedBoxes() { return VELMORA_HAVE_BROTLI != 0; }

ContainerExif JpegXlExif(BinaryStream& stream) {
    const std::int64_t length = stream.Length();
    std::int64_t at = 0;
    for (int examined = 0; examined < kBoxBudget && at < length; ++examined) {
        Box box;
        if (!ReadBox(stream, at, length, box)) break;
        at = box.end;
        if (box.type == FourCC("Exif")) {
            return TiffBehindSkipCount(ContainerKind::JpegXl, stream, box.payload, box.end - box.payload);
        }
        std::uint32_t inner = 0;
        if (box.type == FourCC("brob") && box.end - box.payload >= 4 && Be32At(stream, box.payload, inner) &&
            inner == FourCC("Exif")) {
            return CompressedExif(stream, box);
        }
    }
    return NoExif(ContainerKind::JpegXl);
}

}  // namespace velmora::metadata::containers
