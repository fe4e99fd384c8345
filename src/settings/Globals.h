// Run-time values that several windows share; never stored.
#pragma once

namespace velmora::Globals {

// The start-up splash has been shown and dismissed, or skipped.
inline bool splash = false;

}  // namespace velmora::Globals
