// Scratch files for the reader's tests, and the records as they print.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "PrintedRecord.h"
#include "ScratchFolder.h"
#include "metadata/FileRef.h"
#include "metadata/MetadataRecord.h"
#include "metadata/ReadExif.h"

namespace velmora::testing {

using ScratchDir = ScratchFolder;

inline std::string ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline metadata::ReadResult ReadPath(const std::filesystem::path& file) {
    return metadata::ReadExif(metadata::FileRef(file));
}

// The fixture folder: the environment's VELMORA_FIXTURES when set (CTest
// sets it), else the folder the build was configured with.
inline std::filesystem::path Fixtures() {
    if (const char* dir = std::getenv("VELMORA_FIXTURES"); dir != nullptr && *dir != '\0') return dir;
    return VELMORA_READER_FIXTURES;
}

}  // namespace velmora::testing
