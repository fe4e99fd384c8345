// Where a picture enters the program: every route (the desktop's hand-over,
// the open dialog, a drop on the window) turns the item it was given into
// the current picture here.
#pragma once

#include <filesystem>
#include <optional>

#include "metadata/FileRef.h"

namespace velmora::intake {

// The picture to read for an item handed over by any route; none for a
// folder or an empty path, which every route ignores without a message.
std::optional<metadata::FileRef> PictureAt(const std::filesystem::path& path);

}  // namespace velmora::intake
