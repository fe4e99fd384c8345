// Reads of different files on several threads at once give each file the
// record and the caption that it gives read alone: a read depends on its
// file only.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ForkBuilder.h"
#include "PictureBuilders.h"
#include "ReaderSupport.h"
#include "TiffBuilder.h"
#include "intake/CaptionComposer.h"

namespace velmora::testing {
namespace {

// What a read of the file gives: its whole record and its caption.
std::string Outcome(const std::filesystem::path& path) {
    const metadata::FileRef file(path);
    const intake::CaptionOptions options{intake::CaptionForm::BBcode, true, "http://example.org/"};
    return Dump(metadata::ReadExif(file)) + intake::CaptionForFile(file, options).text;
}

// Every route of the reader and every kind of failure: the real pictures and
// containers of the fixtures, and files written here.
std::vector<std::filesystem::path> Pictures(const ScratchDir& dir) {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(Fixtures())) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && !name.ends_with(".json") && !name.ends_with(".md") && !name.ends_with(".sh")) {
            paths.push_back(entry.path());
        }
    }
    TiffBuilder b(false);
    b.Ifd0(b.Ascii(271, "Maker")).Ifd0(b.Ascii(272, "Thread Camera")).Ifd0(b.Ascii(305, "Software"));
    b.Exif(b.Rational(33434, 1, 60)).Exif(b.Rational(33437, 4, 1)).Exif(b.Short(34855, 800));
    const std::string tiff = b.Build();
    const std::string resources = PhotoshopResource(1005, "", "ab") + PhotoshopResource(1058, "", tiff);
    paths.push_back(dir.Write("doc.psd", Psd(resources)));
    paths.push_back(dir.Write("plain.eps", EpsText(resources, "\n")));
    paths.push_back(dir.Write("dos.eps", DosEps(EpsText(resources, "\r\n"))));
    paths.push_back(dir.Write("forked", "data"));
    dir.Write("._forked", BuildAppleDouble({{2, BuildFork({{"8BIM", 1058, tiff}}).bytes}}));
    paths.push_back(dir.Write("alias", std::string("book\0\0\0\0mark", 12) + Jpeg(tiff)));
    paths.push_back(dir.Write("text.jpg", "no picture, just text"));
    paths.push_back(dir.Write("cut.jpg", Jpeg(tiff).substr(0, 40)));
    std::filesystem::create_directory(dir.Path() / "folder.jpg");
    paths.push_back(dir.Path() / "folder.jpg");
    paths.push_back(dir.Path() / "missing.jpg");
    return paths;
}

TEST(ConcurrentRead, DifferentFilesOnThreadsReadAsOneAfterAnother) {
    ScratchDir dir;
    const std::vector<std::filesystem::path> pictures = Pictures(dir);
    ASSERT_GT(pictures.size(), 25U);
    std::vector<std::string> alone;
    for (const auto& path : pictures) alone.push_back(Outcome(path));
    // The files give records and errors of many kinds, so that a read that
    // took another thread's values would show.
    EXPECT_GT(std::set<std::string>(alone.begin(), alone.end()).size(), 20U);

    // Each thread starts at another picture, so that at any time the threads
    // read different files, and goes round all of them several times.
    constexpr std::size_t kThreads = 8;
    constexpr std::size_t kRounds = 50;
    std::vector<std::vector<std::string>> seen(kThreads, std::vector<std::string>(kRounds * pictures.size()));
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&pictures, &seen, t] {
            for (std::size_t i = 0; i < seen[t].size(); ++i) {
                seen[t][i] = Outcome(pictures[(t * 3 + i) % pictures.size()]);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    for (std::size_t t = 0; t < kThreads; ++t) {
        for (std::size_t i = 0; i < seen[t].size(); ++i) {
            const std::size_t picture = (t * 3 + i) % pictures.size();
            ASSERT_EQ(seen[t][i], alone[picture]) << pictures[picture] << " on thread " << t;
        }
    }
}

}  // namespace
}  // namespace velmora::testing
