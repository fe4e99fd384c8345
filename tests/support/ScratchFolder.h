// A fresh folder per test for the files a test writes, removed with its
// contents afterwards. Its name tells the test and has a random part, since
// the same test may run in other builds at the same time.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace velmora::testing {

class ScratchFolder {
public:
    ScratchFolder() {
        static std::atomic<unsigned> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "velmora-";
        if (info != nullptr) name += std::string(info->test_suite_name()) + "-" + info->name() + "-";
        for (char& c : name) {
            if (c == '/' || c == '\\') c = '_';
        }
        name += std::to_string(std::random_device{}()) + "-" + std::to_string(counter++);
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        // A test may have taken the folder's rights away.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Writes bytes to a file of that name in the folder; returns its path.
    std::filesystem::path Write(std::string_view name, std::string_view bytes) const {
        const auto file = path_ / std::filesystem::path(std::string(name));
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        EXPECT_TRUE(out.good()) << "could not write " << file;
        return file;
    }

private:
    std::filesystem::path path_;
};

}  // namespace velmora::testing
