// Crafted hostile pictures through the whole read. Each ends with its
// record or its message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostileSupport.h"
#include "HostileCases.h"
#include "metadata/ReadExif.h"
#include "metadata/FileRef.h"

namespace velmora::hostile {
namespace {

class HostileReadTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileReadTest, EndsWithItsRecordOrMessage) {
    const HostileCase& c = GetParam();
    Scratch scratch;
    const std::vector<File> files = c.build();
    for (const File& f : files) scratch.Write(f.name, f.bytes);
    const metadata::FileRef picture(scratch.Path() / files.front().name);
    ExpectRecord(metadata::ReadExif(picture), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Crafted,
                         HostileReadTest,
                         ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<HostileCase>& param) { return param.param.name; });

}  // namespace
}  // namespace velmora::hostile
