// Real camera pictures (tests/fixtures, see LICENSE-corpus.md there). Their
// whole records are the golden records beside them, which the tool tests
// compare; the damaged ones and their cuts are the damaged-input suite's.
#include <gtest/gtest.h>

#include <filesystem>

#include "ReaderSupport.h"

namespace velmora::testing {
namespace {

TEST(RealPictureRead, TiffWithoutAnExifDirectoryHasNoExifInfo) {
    EXPECT_EQ(ErrorOf(ReadPath(Fixtures() / "Arbitro.tiff")), "File does not contain EXIF info");
}

TEST(RealPictureRead, LicenceNoteTravelsWithTheFixtures) {
    EXPECT_TRUE(std::filesystem::is_regular_file(Fixtures() / "LICENSE-corpus.md"));
}

}  // namespace
}  // namespace velmora::testing
