// FileWalk: the files of a run from the PATHs of the command line, with and
// without -r, over a tree of folders, files and links made by the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "FileWalk.h"
#include "ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
using velmora::tool::FileWalk;

#if defined(_WIN32)
constexpr char kSeparator = '\\';
std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
#else
constexpr char kSeparator = '/';
std::string Utf8(const fs::path& path) { return path.string(); }
#endif

std::vector<std::string> Walk(const std::vector<std::string>& given, bool recursive) {
    FileWalk walk(std::vector<std::string_view>(given.begin(), given.end()), recursive);
    std::vector<std::string> files;
    while (std::optional<std::string> file = walk.Next()) files.push_back(*file);
    EXPECT_EQ(walk.Known(), files.size());
    return files;
}

// The tree of the cases below, in the scratch folder:
//   .hidden  Z.jpg  a/  a.jpg  b.jpg  ._b.jpg  c.txt  é.jpg
//   a/: ._z.jpg  sub/ (empty)  sub2/x.txt  z.jpg
// and, where the system makes links: dangling -> missing, link-file.jpg ->
// b.jpg, link-folder -> a.
class FileWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"a", "a/sub", "a/sub2"}) fs::create_directories(dir_.Path() / folder);
        for (const char* file :
             {".hidden", "Z.jpg", "a.jpg", "b.jpg", "._b.jpg", "c.txt", "a/._z.jpg", "a/sub2/x.txt", "a/z.jpg"}) {
            dir_.Write(file, "x");
        }
        // A name outside ASCII, written by its UTF-8 bytes on every system.
        std::ofstream(dir_.Path() / fs::path(std::u8string(u8"\u00E9.jpg"))) << "x";
#if !defined(_WIN32)
        fs::create_symlink("missing", dir_.Path() / "dangling");
        fs::create_symlink("b.jpg", dir_.Path() / "link-file.jpg");
        fs::create_directory_symlink("a", dir_.Path() / "link-folder");
#endif
    }
    // The path of a name in the scratch folder, its parts joined by the
    // system's separator.
    std::string In(std::string_view relative) const {
        std::string path = Utf8(dir_.Path()) + kSeparator;
        for (const char c : relative) path += c == '/' ? kSeparator : c;
        return path;
    }
    velmora::testing::ScratchFolder dir_;
};

TEST_F(FileWalkTest, FoldersAreWalkedDepthFirstInTheOrderOfTheNamesBytes) {
    std::vector<std::string> tree = {
        In(".hidden"), In("Z.jpg"), In("a/sub2/x.txt"), In("a/z.jpg"), In("a.jpg"), In("b.jpg"), In("c.txt")};
#if !defined(_WIN32)
    tree.insert(tree.end(), {In("dangling"), In("link-file.jpg")});  // a link to a folder is not followed
#endif
    tree.push_back(In("\xC3\xA9.jpg"));
    std::vector<std::string> twice = tree;
    twice.push_back(In("b.jpg"));
    twice.insert(twice.end(), tree.begin(), tree.end());
    std::vector<std::string> fromSub = {In("a/sub2/x.txt"), In("a/z.jpg")};

    struct Case {
        const char* what;
        std::vector<std::string> given;
        bool recursive;
        std::vector<std::string> files;
    };
    const std::string root = Utf8(dir_.Path());
    const std::vector<Case> cases = {
        {"the tree", {root}, true, tree},
        {"a folder given with its separator", {root + kSeparator}, true, tree},
        {"each PATH as given, one named twice read twice", {root, In("b.jpg"), root}, true, twice},
        {"a folder inside", {In("a")}, true, fromSub},
        {"an empty folder", {In("a/sub")}, true, {}},
        {"files and names of nothing as given",
         {In("c.txt"), "", In("missing.jpg"), In("._b.jpg")},
         true,
         {In("c.txt"), "", In("missing.jpg"), In("._b.jpg")}},
        {"without -r a folder is a file", {In("a"), root, In("b.jpg")}, false, {In("a"), root, In("b.jpg")}},
#if !defined(_WIN32)
        {"a link to a folder given is walked",
         {In("link-folder")},
         true,
         {In("link-folder/sub2/x.txt"), In("link-folder/z.jpg")}},
#endif
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Walk(c.given, c.recursive), c.files) << c.what;
    }
}

TEST_F(FileWalkTest, KnownCountsTheFilesFoundSoFar) {
    const std::vector<std::string> given = {In("b.jpg"), Utf8(dir_.Path() / "a"), In("c.txt")};
    FileWalk walk(std::vector<std::string_view>(given.begin(), given.end()), true);
    EXPECT_EQ(walk.Known(), 3U);  // the PATHs, not yet looked at
    EXPECT_EQ(walk.Next(), In("b.jpg"));
    EXPECT_EQ(walk.Known(), 3U);
    // Into a/: its file z.jpg is known, sub2/x.txt once sub2 is listed.
    EXPECT_EQ(walk.Next(), In("a/sub2/x.txt"));
    EXPECT_EQ(walk.Known(), 4U);  // b.jpg, x.txt, z.jpg and c.txt
    EXPECT_EQ(walk.Next(), In("a/z.jpg"));
    EXPECT_EQ(walk.Next(), In("c.txt"));
    EXPECT_EQ(walk.Next(), std::nullopt);
    EXPECT_EQ(walk.Known(), 4U);
}

#if !defined(_WIN32)
TEST_F(FileWalkTest, AFolderThatCannotBeListedIsGivenItself) {
    fs::permissions(dir_.Path() / "a", fs::perms::none);
    std::error_code ec;
    const bool listable = fs::directory_iterator(dir_.Path() / "a", ec) != fs::directory_iterator();
    fs::permissions(dir_.Path() / "a", fs::perms::owner_all);
    if (listable) GTEST_SKIP() << "this user lists any folder (root)";
    fs::permissions(dir_.Path() / "a", fs::perms::none);
    EXPECT_EQ(Walk({In("a/sub"), In("b.jpg")}, true), (std::vector<std::string>{In("a/sub"), In("b.jpg")}));
    EXPECT_EQ(Walk({In("a")}, true), std::vector<std::string>{In("a")});
    fs::permissions(dir_.Path() / "a", fs::perms::owner_all);
}
#endif

}  // namespace
