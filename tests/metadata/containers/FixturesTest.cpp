// The container fixtures (tests/fixtures, made by make-containers.sh there
// from the JPEG pictures, and a phone's HEIC): each one's walk ends on its
// TIFF block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/BinaryStream.h"
#include "metadata/containers/ContainerExif.h"

namespace velmora::testing::containers {
namespace {

using metadata::containers::ContainerKind;
using metadata::containers::Route;

// An environment variable that is set but empty counts as unset: joining an empty directory with
// the name would give a path relative to the working directory. The compiled-in directory is used
// then.
std::filesystem::path Fixture(const char* name) {
    const char* dir = std::getenv("VELMORA_FIXTURES");
    return std::filesystem::path(dir != nullptr && *dir != '\0' ? dir : VELMORA_CONTAINER_FIXTURES) / name;
}

struct Case {
    const char* file;
    ContainerKind kind;
    Route route;
    // True where the block's bytes are kept in memory, false where the block is a range of the
    // file. Not checked for a case that ends on NoExif.
    bool held;
    // Heads with a zero byte are given with their length: from the bare literal "II\x2A\x00" the
    // view would stop at 3 bytes and never equal the 4 read.
    std::string_view head;  // the block's first 4 bytes
};

TEST(ContainerFixturesTest, EachWalkEndsOnItsBlock) {
    const std::vector<Case> cases{
        {"IMG_5195.HEIC", ContainerKind::Heif, Route::Tiff, false, {"MM\x00\x2A", 4}},
        {"canon-40d.heic", ContainerKind::Heif, Route::Tiff, false, {"II\x2A\x00", 4}},
        {"nikon-d70.avif", ContainerKind::Heif, Route::Tiff, false, {"II\x2A\x00", 4}},
        {"canon-40d.cr3", ContainerKind::CanonCr3, Route::CanonPair, false, {"II\x2A\x00", 4}},
        {"nikon-d70-exifbox.jxl", ContainerKind::JpegXl, Route::Tiff, false, {"II\x2A\x00", 4}},
        {"nikon-d70-brob.jxl",
         ContainerKind::JpegXl,
         metadata::containers::ReadsCompressedBoxes() ? Route::Tiff : Route::NoExif,
         true,
         {"II\x2A\x00", 4}},
        {"canon-40d.png", ContainerKind::Png, Route::Tiff, false, {"II\x2A\x00", 4}},
        {"canon-40d.webp", ContainerKind::WebP, Route::Tiff, false, {"II\x2A\x00", 4}},
        {"fujifilm-e500.raf", ContainerKind::FujiRaf, Route::JpegSearch, false, "\xFF\xD8\xFF\xE0"},
        {"olympus-c8080wz.orf", ContainerKind::RawTiff, Route::Tiff, false, "IIRO"},
        {"panasonic-g9.rw2", ContainerKind::RawTiff, Route::Tiff, false, {"IIU\0", 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto stream = metadata::BinaryStream::OpenAsBinaryFile(Fixture(c.file));
        ASSERT_NE(stream, nullptr);
        const auto found = metadata::containers::FindContainerExif(*stream);
        EXPECT_EQ(found.kind, c.kind);
        // Fatal, because the checks below depend on the route; a mismatch also ends the test for
        // the fixtures still to come.
        ASSERT_EQ(found.route, c.route);
        // Reached only by the brob fixture, in a build that does not read compressed boxes.
        if (found.route == Route::NoExif) continue;
        EXPECT_EQ(found.block.held, c.held);
        std::string head;
        if (found.block.held) {
            head = found.block.bytes.substr(0, 4);
        } else {
            // The offset counts from the start of the file, and the walk has already used this
            // stream, so the position is set before reading.
            stream->SetPosition(found.block.offset);
            head = stream->Read(4);
        }
        EXPECT_EQ(head, c.head);
        // Only the CR3 fixture carries a second block, for IFD0; on the other routes it must be
        // absent.
        EXPECT_EQ(found.canonIfd0.has_value(), c.route == Route::CanonPair);
    }
}

}  // namespace
}  // namespace velmora::testing::containers
