// Run-time values that several windows share; never stored.
#pragma once

#include <optional>

#include "metadata/FileRef.h"

namespace velmora::Globals {

// The start-up splash has been shown and dismissed, or skipped.
inline bool splash = false;
// The base address last entered does not begin with "http://" or "https://".
inline bool g_alertURLerror = false;
// The picture most recently handed to the program.
inline std::optional<metadata::FileRef> globalf;

}  // namespace velmora::Globals
