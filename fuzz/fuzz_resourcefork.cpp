// The AppleDouble companion and the resource map inside it: read the input
// as an AppleDouble file and look up resources in its fork; also take the
// input itself as a bare resource fork, and as a bare resource map.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "metadata/ResourceFork.h"

using namespace velmora::metadata;

namespace {

void LookUp(const ResourceFork& fork, std::size_t forkSize) {
    // A resource is a part of the fork, never more than it holds.
    for (const std::int16_t id : {std::int16_t{1058}, std::int16_t{0}, std::int16_t{-1}}) {
        if (fork.GetResource("8BIM", id).size() > forkSize) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (const std::optional<AppleDouble> parsed = AppleDouble::Read(input)) {
        const FinderInfo& info = parsed->Info();
        if (info.bytes.size() > 32 || info.bytes.size() > input.size()) std::abort();
        const std::string type = info.TypeCode();
        if (!type.empty() && type.size() != 4) std::abort();
        static_cast<void>(info.IsAlias());
        if (const auto fork = parsed->OpenResourceFork()) LookUp(*fork, input.size());
    }
    const ResourceFork bare(input);
    LookUp(bare, input.size());
    if (input.size() >= 4) {
        const std::string type = input.substr(input.size() - 4);
        if (bare.GetResource(type, 128).size() > input.size()) std::abort();
    }
    // A map search looks at each type entry (8 bytes) and each reference
    // (12 bytes) once at most.
    if (SearchResourceMap(input, "8BIM", 1058).entriesExamined > size / 8 + size / 12) std::abort();
    return 0;
}
