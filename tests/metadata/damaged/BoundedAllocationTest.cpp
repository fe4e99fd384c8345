// No read allocates more than the file it reads: every hostile picture is
// read with a counting operator new in place, and the largest single
// allocation and the most memory held at once are compared with the file's
// size. A reader that believed a size or a count of 4 GiB would show here
// even where the system lets it have the memory.
//
// This program replaces the global operator new and delete, so it holds
// these tests alone.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "HostileSupport.h"
#include "HostileCases.h"
#include "metadata/ReadExif.h"
#include "metadata/FileRef.h"
#include "metadata/PhotoshopResources.h"
#include "metadata/ResourceFork.h"

namespace {

// Each block carries its size in front of it, so that delete knows what
// it gives back.
constexpr std::size_t kHeader = alignof(std::max_align_t);

std::atomic<bool> counting{false};
std::atomic<std::size_t> largest{0};
std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};

void* Allocate(std::size_t size) {
    if (size > SIZE_MAX - kHeader) throw std::bad_alloc();
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (block == nullptr) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    if (counting.load(std::memory_order_relaxed)) {
        std::size_t seen = largest.load();
        while (size > seen && !largest.compare_exchange_weak(seen, size)) {
        }
        const std::size_t now = live.fetch_add(size) + size;
        std::size_t high = peak.load();
        while (now > high && !peak.compare_exchange_weak(high, now)) {
        }
    }
    return block + kHeader;
}

void Release(void* pointer) noexcept {
    if (pointer == nullptr) return;
    auto* block = static_cast<unsigned char*>(pointer) - kHeader;
    const std::size_t size = *reinterpret_cast<std::size_t*>(block);
    if (counting.load(std::memory_order_relaxed)) {
        // Blocks made before counting began are not in `live`.
        std::size_t now = live.load();
        while (!live.compare_exchange_weak(now, now >= size ? now - size : 0)) {
        }
    }
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace velmora::hostile {
namespace {

struct Usage {
    std::size_t largest;
    std::size_t peak;
};

template <typename F>
Usage Measure(F&& work) {
    largest = 0;
    live = 0;
    peak = 0;
    counting = true;
    work();
    counting = false;
    return {largest.load(), peak.load()};
}

// The reader may hold the file's bytes a few times over (its block cache
// of 64 KiB, the header window, a copy of an EXIF resource and its hex
// text), but nothing in proportion to the sizes that the file claims.
std::size_t Bound(std::size_t fileBytes) { return 4 * fileBytes + 256 * 1024; }

class BoundedAllocationTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(BoundedAllocationTest, NoAllocationBeyondTheFile) {
    Scratch scratch;
    const std::vector<File> files = GetParam().build();
    std::size_t total = 0;
    for (const File& f : files) {
        scratch.Write(f.name, f.bytes);
        total += f.bytes.size();
    }
    const metadata::FileRef picture(scratch.Path() / files.front().name);
    const Usage usage = Measure([&] { metadata::ReadExif(picture); });
    EXPECT_LE(usage.largest, Bound(total)) << "largest single allocation for a file of " << total << " bytes";
    EXPECT_LE(usage.peak, Bound(total)) << "most memory held at once for a file of " << total << " bytes";
    // The counter sees the reader's allocations at all.
    EXPECT_GT(usage.largest, 0U);
}

INSTANTIATE_TEST_SUITE_P(Crafted,
                         BoundedAllocationTest,
                         ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<HostileCase>& param) { return param.param.name; });

// The pieces on their own, on sizes that claim 4 GiB.
TEST(BoundedAllocationPiecesTest, EpsBlockAndResourceWalk) {
    const std::string eps = EpsText(PhotoshopResource(1058, "", std::string(100, 'x'), 0xFFFFFFFF));
    const Usage usage = Measure([&] {
        auto stream = metadata::BinaryStream::FromBytes(eps);
        const std::string block = metadata::EpsResourceBlockHex(*stream);
        EXPECT_EQ(metadata::ExifFromResourceBlockHex(block), std::string(100, 'x'));
    });
    EXPECT_LE(usage.largest, Bound(eps.size()));
}

TEST(BoundedAllocationPiecesTest, ResourceForkAndAppleDouble) {
    const std::string fork = BuildFork({{"8BIM", 1058, std::string(64, 'x'), 0xFFFFFFFF}}).bytes;
    const std::string companion = BuildAppleDouble({{2, fork}, {9, std::string(32, '\0'), 0xFFFFFFF0}});
    const Usage usage = Measure([&] {
        const auto parsed = metadata::AppleDouble::Read(companion);
        ASSERT_TRUE(parsed);
        EXPECT_TRUE(parsed->Info().bytes.empty());
        ASSERT_TRUE(parsed->OpenResourceFork());
        EXPECT_EQ(parsed->OpenResourceFork()->GetResource("8BIM", 1058), "");
    });
    EXPECT_LE(usage.largest, Bound(companion.size()));
}

// A sparse companion of 4 GiB (a few KiB on disk) whose Finder info and
// fork entries claim 0xFFFFFFFF bytes each: a read takes the Finder info's
// 32 bytes and the fork's header, map and resource, not the entries whole.
TEST(BoundedAllocationPiecesTest, SparseCompanionOfFourGiB) {
    Scratch scratch;
    const std::string tiff = LittleTiff();
    const std::string fork = BuildFork({{"8BIM", 1058, tiff}}).bytes;
    const std::string info = FinderInfoBytes("JPEG", "8BIM", 0);
    // Finder info right after the two entries, the fork after a gap.
    std::string head = BuildAppleDouble({{9, info, 0xFFFFFFFF}, {2, std::string(4096 - 82, '\0') + fork, 0xFFFFFFFF}});
    SetBe32(head, 26 + 12 + 4, 4096);  // the fork's offset
    const auto companion = scratch.Write("._sparse.jpg", head);
    std::error_code ec;
    std::filesystem::resize_file(companion, 4096 + std::uint64_t{0xFFFFFFFF}, ec);
    ASSERT_FALSE(ec) << ec.message();
    const metadata::FileRef picture(scratch.Write("sparse.jpg", Jpeg()));

    const Usage usage = Measure([&] {
        EXPECT_EQ(picture.MacType(), "JPEG");
        const metadata::ReadResult record = metadata::ReadExif(picture);
        EXPECT_FALSE(record.Failed());
        EXPECT_EQ(metadata::ForkExifResource(picture), tiff);
    });
    // The companion's first block, the map as far as its offsets reach, the
    // resource and the reader's own: about 1 MiB whatever the entries claim.
    EXPECT_LE(usage.peak, std::size_t{4} << 20);
}

TEST(BoundedAllocationPiecesTest, StreamReadOfFourGiB) {
    const Usage usage = Measure([&] {
        auto stream = metadata::BinaryStream::FromBytes(std::string(2048, 'x'));
        stream->SetPosition(1024);
        EXPECT_EQ(stream->Read(0xFFFFFFFFLL).size(), 1024U);
        stream->SetPosition(4096);
        EXPECT_EQ(stream->Read(0x7FFFFFFFFFFFFFFFLL), "");
    });
    EXPECT_LE(usage.largest, Bound(2048));
}

// Software, DateTime and Artist each claim 4 GiB at one offset of a large
// file. A sparse file of 64 MiB (its texts all NUL bytes): the texts are
// empty once trimmed, and the read holds no more than a few pieces of them
// at once. A file of 16 MiB of letters whose Software is the whole file
// (the other two lie past its end): the text is held once, in the record,
// not copied on the way.
TEST(BoundedAllocationTextsTest, TextsAsLargeAsTheFileAreNotCopied) {
    struct Case {
        const char* name;
        std::size_t size;
        char fill;
        std::uint32_t dateAndArtist;  // where DateTime and Artist begin
        std::size_t textBytes;        // what the record's three texts hold in all
    };
    constexpr std::size_t kLetters = std::size_t{16} << 20;
    for (const Case c : {Case{"sparse", std::size_t{64} << 20, '\0', 64, 0},
                         Case{"letters", kLetters, 'a', 0xFFFFFF00, kLetters - 64}}) {
        SCOPED_TRACE(c.name);
        TiffBlock t(true);
        const std::uint32_t exif = t.Directory({});
        t.SetIfd0(t.Directory({t.TextAt(305, 0xFFFFFFFF, 64),
                               t.TextAt(306, 0xFFFFFFFF, c.dateAndArtist),
                               t.TextAt(315, 0xFFFFFFFF, c.dateAndArtist),
                               t.ExifPointerAt(exif)}));
        std::string head = t.Build();
        head.resize(64, ' ');
        Scratch scratch;
        const auto path = scratch.Write("large.tif", head);
        if (c.fill == '\0') {
            std::filesystem::resize_file(path, c.size);  // a hole: no blocks on disk
        } else {
            std::ofstream(path, std::ios::binary | std::ios::app) << std::string(c.size - head.size(), c.fill);
        }
        const metadata::FileRef picture(path);
        metadata::ReadResult record;
        const Usage usage = Measure([&] { record = metadata::ReadExif(picture); });
        ASSERT_FALSE(record.Failed());
        EXPECT_EQ(record.values.software.size() + record.values.dateTime.size() + record.values.artist.size(),
                  c.textBytes);
        EXPECT_LE(usage.peak, c.textBytes + 256 * 1024) << "most memory held at once for a file of " << c.size;
        EXPECT_LE(usage.peak, 2 * c.size + 256 * 1024);
    }
}

}  // namespace
}  // namespace velmora::hostile
