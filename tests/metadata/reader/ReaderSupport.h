// Scratch files for the reader's tests and a few record helpers.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "metadata/ReadExif.h"
#include "ScratchFolder.h"
#include "metadata/FileRef.h"
#include "metadata/MetadataRecord.h"

namespace velmora::testing {

using ScratchDir = ScratchFolder;

inline std::string ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline metadata::Record ReadPath(const std::filesystem::path& file) {
    const metadata::FileRef ref(file);
    return metadata::ReadExif(&ref);
}

// The fixture folder: the environment's VELMORA_FIXTURES when set (CTest
// sets it), else the folder the build was configured with.
inline std::filesystem::path Fixtures() {
    if (const char* dir = std::getenv("VELMORA_FIXTURES"); dir != nullptr && *dir != '\0') return dir;
    return VELMORA_READER_FIXTURES;
}

inline std::string ErrorOf(const metadata::Record& record) {
    if (!record) return "<no record>";
    return record->HasKey("Error") ? record->Text("Error") : std::string();
}

// The 34 entries and their values, for comparing two whole records.
inline std::string Dump(const metadata::Record& record) {
    std::string out;
    if (!record) return out;
    for (const auto& [key, value] : record->Entries()) {
        out += std::string(key) + "=" + metadata::ValueText(value);
        out += std::holds_alternative<double>(value) ? "#" : "$";
        out += "\n";
    }
    return out;
}

}  // namespace velmora::testing
