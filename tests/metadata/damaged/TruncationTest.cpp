// Pictures cut short: the real ones after every byte, a picture of each of
// the reader's routes (Photoshop document, EPS, DOS EPS, TIFF, a resource
// fork's companion) likewise, and the container fixtures at steps. Each cut
// ends with a record or a message.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "HostileSupport.h"

namespace velmora::hostile {
namespace {

// Drops the last byte, reads, and again, down to nothing.
void TruncationLoop(const std::string& name, const std::string& bytes) {
    Scratch dir;
    const auto file = dir.Write(name, bytes);
    std::size_t successes = 0;
    for (std::size_t n = bytes.size() + 1; n-- > 0;) {
        std::filesystem::resize_file(file, n);
        const auto record = ReadPath(file);
        ASSERT_TRUE(EndsWithARecordOrAMessage(record)) << name << " cut to " << n;
        if (!record.Failed()) ++successes;
    }
    // The whole file, at least, was read.
    EXPECT_GT(successes, 0U) << name;
}

TEST(Truncation, RealPictures) {
    for (const char* name : {"Canon_40D.jpg", "Nikon_D70.jpg", "Fujifilm_FinePix_E500.jpg", "Olympus_C8080WZ.jpg"}) {
        TruncationLoop(name, ReadWhole(Fixtures() / name));
    }
    const std::string tiff = ReadWhole(Fixtures() / "Arbitro.tiff");
    Scratch dir;
    const auto file = dir.Write("Arbitro.tiff", tiff);
    for (std::size_t n = tiff.size() + 1; n-- > 0;) {
        std::filesystem::resize_file(file, n);
        ASSERT_TRUE(EndsWithARecordOrAMessage(ReadPath(file))) << n;
    }
}

TEST(Truncation, EveryRoute) {
    TiffBuilder b(false);
    b.Ifd0(b.Ascii(271, "Maker")).Ifd0(b.Ascii(272, "Model")).Ifd0(b.Ascii(305, "Software"));
    b.Exif(b.Rational(33434, 1, 60)).Exif(b.Rational(33437, 4, 1)).Exif(b.Ascii(36867, "2001:02:03 04:05:06"));
    const std::string tiff = b.Build();
    const std::string resources = PhotoshopResource(1005, "", "ab") + PhotoshopResource(1058, "", tiff);
    TruncationLoop("doc.psd", Psd(resources));
    TruncationLoop("plain.eps", EpsText(resources, "\n"));
    TruncationLoop("dos.eps", DosEps(EpsText(resources, "\r\n")));
    TruncationLoop("tiff.tif", tiff);
    // The companion's bytes cut, the data fork left alone.
    const std::string fork = BuildAppleDouble({{2, BuildFork({{"8BIM", 1058, tiff}}).bytes}});
    Scratch dir;
    const auto file = dir.Write("forked", "data");
    const auto companion = dir.Write("._forked", fork);
    std::size_t successes = 0;
    for (std::size_t n = fork.size() + 1; n-- > 0;) {
        std::filesystem::resize_file(companion, n);
        const auto record = ReadPath(file);
        ASSERT_TRUE(EndsWithARecordOrAMessage(record)) << n;
        if (!record.Failed()) ++successes;
    }
    EXPECT_GT(successes, 0U);
}

// A container cut short holds no EXIF block for the reader: the only message
// is the one for a file without EXIF data.
TEST(Truncation, Containers) {
    Scratch d;
    for (const char* name : {"canon-40d.heic",
                             "canon-40d.cr3",
                             "nikon-d70-brob.jxl",
                             "canon-40d.png",
                             "canon-40d.webp",
                             "fujifilm-e500.raf"}) {
        const std::string bytes = ReadWhole(Fixtures() / name);
        for (std::size_t cut = 0; cut < bytes.size(); cut += 97) {
            EXPECT_TRUE(EndsWithARecordOrAMessage(ReadPath(d.Write("cut", bytes.substr(0, cut))),
                                                  {metadata::ReadError::NoExif}))
                << name << " cut at " << cut;
        }
    }
}

}  // namespace
}  // namespace velmora::hostile
