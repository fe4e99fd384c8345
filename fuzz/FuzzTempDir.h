// A private temporary folder for one fuzzing process, removed at exit, and
// whole-file writes and reads in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

namespace velmora::fuzz {

// Makes the folder on the first call and gives that same path to later callers, since the static
// is set by a lambda that runs once. If the system names no temporary folder, the current one is
// used; if mkdtemp fails, the process aborts. WriteFile replaces what a file held before.
inline const std::filesystem::path& TempDir() {
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) base = ".";
        std::string pattern = (base / "velmora-fuzz-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        if (made == nullptr) std::abort();
        std::filesystem::path path(made);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(TempDir(), ignored);
        });
        return path;
    }();
    return dir;
}

// A file that cannot be opened aborts here, so a run does not go on without its input.
inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::abort();
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace velmora::fuzz
