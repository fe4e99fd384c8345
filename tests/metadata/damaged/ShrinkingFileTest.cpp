// A picture that shrinks or disappears while it is being read: after the
// type detection has read the file's first block, another program cuts the
// file short, empties it or removes it, before the reader reaches the
// directories further on.
//
// The moment is made exact by standing in for pread(2) in this test
// program: when the reader first asks for the block that holds the
// directories, the file is changed, then the read goes on as asked.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "HostileSupport.h"
#include "metadata/BinaryStream.h"
#include "metadata/ReadExif.h"
#include "metadata/FileRef.h"
#include "metadata/FileType.h"

namespace {

struct Trap {
    bool armed = false;
    bool fired = false;
    ino_t inode = 0;
    std::int64_t fromOffset = 0;  // fires on the first read at or beyond this offset
    std::function<void()> action;
} trap;

using PreadFn = ssize_t (*)(int, void*, size_t, off_t);

PreadFn RealPread() {
    static const auto real = reinterpret_cast<PreadFn>(::dlsym(RTLD_NEXT, "pread"));
    return real;
}

}  // namespace

extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    if (trap.armed && !trap.fired && offset >= trap.fromOffset) {
        struct stat info {};
        if (::fstat(fd, &info) == 0 && info.st_ino == trap.inode) {
            trap.fired = true;
            trap.action();
        }
    }
    const PreadFn real = RealPread();
    if (real == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    return real(fd, buffer, count, offset);
}

namespace velmora::hostile {
namespace {

using namespace metadata;

constexpr std::uint32_t kDirectories = 200000;  // beyond the first blocks

// A JPEG whose header lies in its first bytes and whose directories and
// texts lie 200,000 bytes in, in a 300,000-byte file.
std::string FarDirectories() {
    TiffBlock t(true);
    t.Raw(std::string(kDirectories - 8 - 12, '\0'));
    const auto make = t.Text("Canon");
    const auto fnumber = t.RationalValue(28, 10);
    const auto exif = t.Directory({t.RationalAt(33437, fnumber), t.Short(34855, 100)});
    t.SetIfd0(t.Directory({t.TextAt(271, 6, make), t.ExifPointerAt(exif)}));
    std::string jpeg = Jpeg(t.Build());
    jpeg += std::string(300000 - jpeg.size(), '\0');
    return jpeg;
}

// Where the TIFF block begins in FarDirectories(): behind SOI, the JFIF
// segment and the head of the APP1 segment.
std::size_t TiffStart() { return FarDirectories().find("II*"); }

struct Change {
    const char* name;
    std::function<void(const std::filesystem::path&)> apply;
    Expected expected;
};

void PrintTo(const Change& change, std::ostream* os) { *os << change.name; }

class ShrinkingFileTest : public ::testing::TestWithParam<Change> {
protected:
    void TearDown() override { trap = Trap{}; }
};

TEST_P(ShrinkingFileTest, ReadEndsWithItsRecordOrMessage) {
    Scratch scratch;
    const auto path = scratch.Write("shrinking.jpg", FarDirectories());
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);

    // Unchanged, the file reads in full.
    const FileRef file(path);
    ExpectRecord(ReadExif(file),
                 Success({{"Manufacturer", std::string("Canon")}, {"Aperture", 2.8}, {"ISO Rating", 100.0}}));

    trap.inode = info.st_ino;
    trap.fromOffset = 131072;
    trap.action = [&] { GetParam().apply(path); };
    trap.armed = true;
    const ReadResult record = ReadExif(file);
    ASSERT_TRUE(trap.fired) << "the reader never read beyond its first blocks";
    ExpectRecord(record, GetParam().expected);
}

void Resize(const std::filesystem::path& path, std::uintmax_t size) { std::filesystem::resize_file(path, size); }

INSTANTIATE_TEST_SUITE_P(
    BetweenDetectionAndReading,
    ShrinkingFileTest,
    ::testing::Values(
        // The directories are gone: IFD0 reads as empty, so no EXIF pointer.
        Change{
            "CutBeforeTheDirectories", [](const auto& p) { Resize(p, 150000); }, Failure(metadata::ReadError::NoExif)},
        Change{"Emptied", [](const auto& p) { Resize(p, 0); }, Failure(metadata::ReadError::NoExif)},
        // Cut in the middle of IFD0: its first entry (Make) is still
        // there, the EXIF pointer is not.
        Change{"CutInsideIfd0",
               [](const auto& p) { Resize(p, TiffStart() + kDirectories + 32 + 2 + 12); },
               Failure(metadata::ReadError::NoExif)},
        // Removed: the open file still holds its data.
        Change{"Removed",
               [](const auto& p) { std::filesystem::remove(p); },
               Success({{"Manufacturer", std::string("Canon")}, {"Aperture", 2.8}, {"ISO Rating", 100.0}})},
        // Replaced by another file under the same name: the open one is
        // read to its end.
        Change{"Replaced",
               [](const auto& p) {
                   const auto other = p.string() + ".new";
                   { std::ofstream(other, std::ios::binary) << "not a picture"; }
                   std::filesystem::rename(other, p);
               },
               Success({{"Manufacturer", std::string("Canon")}, {"Aperture", 2.8}, {"ISO Rating", 100.0}})}),
    [](const ::testing::TestParamInfo<Change>& param) { return std::string(param.param.name); });

// The stream on its own: a file cut short under an open stream reads as
// short, positions past the new end read as nothing, and nothing waits for
// bytes that will not come.
TEST(ShrinkingStreamTest, ReadsComeBackShortAfterTheFileShrank) {
    Scratch scratch;
    const auto path = scratch.Write("stream.jpg", FarDirectories());
    const FileRef file(path);
    auto stream = file.OpenAsBinaryFile();
    ASSERT_TRUE(stream);
    EXPECT_EQ(DetectFileType(*stream, file), "JPEG");
    Resize(path, 1000);
    stream->SetPosition(kDirectories);
    EXPECT_EQ(stream->Read(100), "");
    EXPECT_EQ(stream->ReadLong(), 0);
    stream->SetPosition(990);
    EXPECT_LE(stream->Read(100).size(), 10U);
    // The header is found in what the stream still has.
    stream->SetPosition(0);
    EXPECT_EQ(FindTiffHeader(*stream, "JPEG"), static_cast<std::int64_t>(TiffStart()));
    stream->Close();
}

}  // namespace
}  // namespace velmora::hostile
