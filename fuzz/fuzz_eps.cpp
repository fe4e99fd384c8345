// The EPS route on its own: the Photoshop block cut out of an EPS file held
// in memory, the resource walk over its hexadecimal text, and the hex
// decoding of the raw input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "metadata/BinaryStream.h"
#include "metadata/FileType.h"
#include "metadata/PhotoshopResources.h"

using namespace velmora::metadata;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    auto stream = BinaryStream::FromBytes(input);
    const std::string block = EpsResourceBlockHex(*stream);
    if (stream->Order() != ByteOrder::BigEndian) std::abort();  // left as a new stream has it
    const std::string exif = ExifFromResourceBlockHex(block);
    // Resource 1058 is decoded from the block's own digits: two per byte.
    if (exif.size() > block.size() / 2 + 1) std::abort();
    stream->Close();

    // The resource walk straight on the input, as if it were block text.
    const std::string direct = ExifFromResourceBlockHex(input);
    if (direct.size() > input.size() / 2 + 1) std::abort();

    const std::string bytes = HexToBytes(input);
    if (bytes.size() != (input.size() + 1) / 2) std::abort();
    return 0;
}
