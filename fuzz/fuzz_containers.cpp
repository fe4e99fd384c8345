// The container walkers alone: the input is held in memory and walked as a
// HEIF/AVIF, CR3, JPEG XL, PNG, WebP, RAF or ORF/RW2 file. Whatever the
// bytes, a block that is found must lie whole in the input (or be held, and
// no larger than the walkers' limit), and the blocks that must begin with a
// TIFF header do, and the walk takes a few steps per byte of the input,
// whatever its sizes and counts claim. A HEIF item joined from several
// extents is no larger than the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "metadata/BinaryStream.h"
#include "metadata/containers/ContainerExif.h"

namespace {

using namespace velmora::metadata;
using containers::ContainerKind;
using containers::Route;

constexpr std::int64_t kHeldLimit = std::int64_t{16} << 20;

void CheckBlock(const containers::Block& block, std::int64_t size) {
    if (block.held) {
        if (block.offset != 0 || static_cast<std::int64_t>(block.bytes.size()) != block.length) std::abort();
        if (block.length > kHeldLimit) std::abort();
        return;
    }
    if (block.offset < 0 || block.length < 0 || block.offset > size || block.length > size - block.offset) std::abort();
}

std::string BlockHead(const containers::Block& block, const std::string& input) {
    if (block.held) return block.bytes.substr(0, 4);
    return input.substr(static_cast<std::size_t>(block.offset), 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto stream = BinaryStream::FromBytes(input);
    const std::uint64_t before = containers::WalkSteps();
    const containers::ContainerExif found = containers::FindContainerExif(*stream);
    if (containers::WalkSteps() - before > 8 * std::uint64_t{size} + 64) std::abort();
    const auto length = static_cast<std::int64_t>(size);
    if (found.route == Route::NoExif) {
        if (found.canonIfd0) std::abort();
        return 0;
    }
    if (found.kind == ContainerKind::None) std::abort();
    CheckBlock(found.block, length);
    if (found.canonIfd0) {
        if (found.route != Route::CanonPair) std::abort();
        CheckBlock(*found.canonIfd0, length);
    }
    // HEIF and JPEG XL items are taken only when a TIFF header begins them.
    if (found.kind == ContainerKind::Heif || found.kind == ContainerKind::JpegXl) {
        if (found.kind == ContainerKind::Heif && found.block.held && found.block.length > length) std::abort();
        const std::string head = BlockHead(found.block, input);
        if (head != std::string("II\x2A\x00", 4) && head != std::string("MM\x00\x2A", 4)) std::abort();
    }
    return 0;
}
