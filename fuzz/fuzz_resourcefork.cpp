// The AppleDouble companion and the resource map inside it: parse the input
// as an AppleDouble file and look up resources in its fork; also take the
// input itself as a bare resource fork.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "metadata/ResourceFork.h"

using namespace velmora::metadata;

namespace {

void LookUp(const std::string& forkBytes) {
    const ResourceFork fork(forkBytes);
    // A resource is a part of the fork, never more than it holds.
    for (const std::int16_t id : {std::int16_t{1058}, std::int16_t{0}, std::int16_t{-1}}) {
        if (fork.GetResource("8BIM", id).size() > forkBytes.size()) std::abort();
    }
    if (forkBytes.size() >= 4) {
        const std::string type = forkBytes.substr(forkBytes.size() - 4);
        if (fork.GetResource(type, 128).size() > forkBytes.size()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (const std::optional<AppleDouble> parsed = AppleDouble::Parse(input)) {
        if (parsed->resourceFork.size() > input.size() || parsed->finderInfo.size() > input.size()) {
            std::abort();
        }
        const std::string type = parsed->TypeCode();
        if (!type.empty() && type.size() != 4) std::abort();
        static_cast<void>(parsed->IsAlias());
        LookUp(parsed->resourceFork);
    }
    LookUp(input);
    return 0;
}
