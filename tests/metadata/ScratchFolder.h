// A fresh folder per test for the files a test writes, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace velmora::metadata::testing {

// The folder lives as long as the object, so a path returned by Write is of no use after the
// object is gone. Copying is barred because two owners would delete the same folder.
class ScratchFolder {
public:
    ScratchFolder() {
        static std::atomic<unsigned> counter{0};
        std::random_device random;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "velmora-metadata-";
        if (info != nullptr) name += std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name) {
            // Parameterised tests have slashes in their names. Left in, they would nest path_ in
            // parent folders that the destructor does not remove.
            if (c == '/') c = '_';
        }
        // The random number keeps apart test processes running at once, the counter keeps apart
        // objects within one process.
        name += "-" + std::to_string(random()) + "-" + std::to_string(counter++);
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        // With an error code the removal does not throw on a file system failure, which in a
        // destructor would end the program.
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Writes bytes to a file of that name in the folder; returns its path.
    std::filesystem::path Write(std::string_view name, std::string_view bytes) const {
        const auto file = path_ / std::string(name);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer first, so the check below also catches a failed last write.
        out.close();
        EXPECT_TRUE(out.good()) << "could not write " << file;
        return file;
    }

private:
    std::filesystem::path path_;
};

// Big-endian byte helpers for building file contents.
inline std::string Be16(unsigned value) {
    // For example, 0x0102 gives the bytes 01 02; bits above the low sixteen are dropped.
    return {static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}
inline std::string Be32(unsigned long value) {
    return {static_cast<char>((value >> 24) & 0xFF), static_cast<char>((value >> 16) & 0xFF),
            static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}
inline std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(static_cast<unsigned char>(v)));
    return out;
}

}  // namespace velmora::metadata::testing
