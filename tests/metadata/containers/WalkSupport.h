// Runs the container walkers on bytes held in memory.
#pragma once

#include <string>

#include "metadata/BinaryStream.h"
#include "metadata/containers/ContainerExif.h"

namespace velmora::testing::containers {

inline metadata::containers::ContainerExif Find(const std::string& file) {
    const auto stream = metadata::BinaryStream::FromBytes(file);
    return metadata::containers::FindContainerExif(*stream);
}

// The bytes of the block found: held ones, or the range of the file.
inline std::string BlockBytes(const std::string& file, const metadata::containers::ContainerExif& found) {
    if (found.route == metadata::containers::Route::NoExif) return "<no EXIF>";
    if (found.block.held) return found.block.bytes;
    const auto offset = static_cast<std::size_t>(found.block.offset);
    const auto length = static_cast<std::size_t>(found.block.length);
    if (offset > file.size() || length > file.size() - offset) return "<outside the file>";
    return file.substr(offset, length);
}

}  // namespace velmora::testing::containers
