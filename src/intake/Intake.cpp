/*
 * Wraps a path in a FileRef, or yields nothing.
 */
#include "intake/Intake.h"

namespace velmora::intake {

std::optional<metadata::FileRef> PictureAt(const std::filesystem::path& path) {
    // Checked before a FileRef is built from the path.
    if (path.empty()) return std::nullopt;
    metadata::FileRef file(path);
    if (file.Directory()) return std::nullopt;
    return file;
}

}  // namespace velmora::intake
