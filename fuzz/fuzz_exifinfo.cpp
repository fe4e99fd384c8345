// The whole read of a picture: the input becomes a file and ReadExif reads
// it, so type detection, the header search, the Photoshop resource walk, the
// EPS extraction and the directory walks all see the fuzzed bytes.
//
// Input layout: one flag byte, then the picture. Flag bit 0: the next two
// bytes (big-endian) give the size of an AppleDouble companion "._NAME" that
// follows them and is written beside the picture. Bits 1-2 choose the
// picture's name extension (.jpg, .tga, .mac, .pix), which the type
// detection looks at.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "FuzzTempDir.h"
#include "metadata/ReadExif.h"
#include "metadata/FileRef.h"
#include "metadata/MetadataRecord.h"

namespace {

using namespace velmora::metadata;

constexpr std::string_view kExtensions[] = {".jpg", ".tga", ".mac", ".pix"};

// A failed read gives no values; a successful one may give any.
void CheckRead(const ReadResult& read) {
    if (read.error && read.values != ExifRecord{}) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto flags = static_cast<unsigned char>(input[0]);
    input.remove_prefix(1);

    std::string_view companion;
    if ((flags & 1U) != 0) {
        if (input.size() < 2) return 0;
        const std::size_t length = (static_cast<std::size_t>(static_cast<unsigned char>(input[0])) << 8) |
                                   static_cast<unsigned char>(input[1]);
        input.remove_prefix(2);
        if (length > input.size()) return 0;
        companion = input.substr(0, length);
        input.remove_prefix(length);
    }

    const std::string name = std::string("picture") + std::string(kExtensions[(flags >> 1) & 3U]);
    const auto& dir = velmora::fuzz::TempDir();
    const auto picture = dir / name;
    const auto companionPath = dir / ("._" + name);
    std::error_code ec;
    for (std::string_view extension : kExtensions) {
        std::filesystem::remove(dir / ("picture" + std::string(extension)), ec);
        std::filesystem::remove(dir / ("._picture" + std::string(extension)), ec);
    }
    velmora::fuzz::WriteFile(picture, input);
    if ((flags & 1U) != 0) velmora::fuzz::WriteFile(companionPath, companion);

    const FileRef file(picture);
    CheckRead(ReadExif(file));
    return 0;
}
