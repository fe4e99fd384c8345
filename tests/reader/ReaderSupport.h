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

#include "metadata/ExifReader.h"
#include "metadata/FileRef.h"
#include "metadata/MetadataRecord.h"

namespace velmora::testing {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class ScratchDir {
public:
    ScratchDir() {
        static std::atomic<int> serial{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "velmora-reader-";
        if (info != nullptr) name += std::string(info->test_suite_name()) + "-" + info->name();
        // A random part as well: the same test may run in other builds at
        // the same time, and each must have a folder of its own.
        name += '-' + std::to_string(std::random_device{}()) + '-' + std::to_string(serial++);
        for (char& c : name) {
            if (c == '/' || c == '\\') c = '_';
        }
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    std::filesystem::path Write(std::string_view name, std::string_view bytes) const {
        const auto file = path_ / std::filesystem::path(std::string(name));
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        EXPECT_TRUE(out) << "could not write " << file;
        return file;
    }

private:
    std::filesystem::path path_;
};

inline std::string ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline metadata::Record ReadPath(const std::filesystem::path& file) {
    const metadata::FileRef ref(file);
    return metadata::EXIFInfo(&ref);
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
        out += key + "=" + metadata::ValueText(value);
        out += std::holds_alternative<double>(value) ? "#" : "$";
        out += "\n";
    }
    return out;
}

}  // namespace velmora::testing
