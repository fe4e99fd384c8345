/*
 * Checks how a file reference answers questions about a path: whether it exists, is a folder or an
 * alias, which type code it carries, and what its resource fork holds. Each test but the one for
 * an empty reference builds real files in a scratch folder, because the answers come from the file
 * system and from a companion named "._" plus the file's name. The companions are AppleDouble
 * files in which entry 9 is the Finder info and entry 2 the resource fork. Later tests change the
 * companion between questions to pin down when a look-up is remembered: opening a stream through
 * the reference starts that period and closing the stream ends it.
 */
#include "metadata/FileRef.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Bytes.h"
#include "ForkBuilder.h"
#include "ScratchFolder.h"

namespace velmora::metadata {
namespace {

using testing::BuildAppleDouble;
using testing::BuildFork;
using testing::Bytes;
using testing::FinderInfoBytes;
using testing::ScratchFolder;

namespace fs = std::filesystem;

// The explicit length 12 keeps the four NUL bytes; without it the string would end after "book".
const std::string kBookmark = std::string("book\0\0\0\0mark", 12) + std::string(40, '\x01');
const std::string kExif = std::string("II*\0\x08\0\0\0", 8) + "tiff bytes";

// Symbolic links need rights that some systems withhold.
bool MakeSymlink(const fs::path& target, const fs::path& link) {
    // With an error_code the calls report failure instead of throwing. A successful create call
    // clears it, so an error left by is_directory for a missing target does not count.
    std::error_code ec;
    if (fs::is_directory(target, ec)) {
        fs::create_directory_symlink(target, link, ec);
    } else {
        fs::create_symlink(target, link, ec);
    }
    return !ec;
}

// The name comes from the path alone, so a missing file has one too, and a trailing separator
// ("shots/") still gives "shots". Existence and the folder question follow a link to its target:
// the dangling link does not exist, although its directory entry does.
TEST(FileRefTest, FoldersFilesAndLinks) {
    ScratchFolder folder;
    const auto file = folder.Write("IMG_0042.JPG", Bytes({0xFF, 0xD8}));
    const auto sub = folder.Path() / "shots";
    fs::create_directory(sub);
    struct Case {
        fs::path path;
        bool exists;
        bool directory;
        std::string name;
    };
    std::vector<Case> cases = {
        {file, true, false, "IMG_0042.JPG"},
        {sub, true, true, "shots"},
        {sub / "", true, true, "shots"},
        {folder.Path() / "missing.jpg", false, false, "missing.jpg"},
    };
    // The three links are made in one condition, so their cases are added together or not at all.
    // "gone" is never created, which leaves the last link dangling.
    const bool links = MakeSymlink(sub, folder.Path() / "link-to-folder") &&
                       MakeSymlink(file, folder.Path() / "link-to-picture.jpg") &&
                       MakeSymlink(folder.Path() / "gone", folder.Path() / "dangling");
    if (links) {
        cases.push_back({folder.Path() / "link-to-folder", true, true, "link-to-folder"});
        cases.push_back({folder.Path() / "link-to-picture.jpg", true, false, "link-to-picture.jpg"});
        cases.push_back({folder.Path() / "dangling", false, false, "dangling"});
    } else {
#if !defined(_WIN32)  // where only some users may make them
        ADD_FAILURE() << "could not make symbolic links";
#endif
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        const FileRef ref(c.path);
        EXPECT_EQ(ref.Exists(), c.exists);
        EXPECT_EQ(ref.Directory(), c.directory);
        EXPECT_EQ(ref.Name(), c.name);
        // A symbolic link is not an alias in the sense of this class, which goes by the bookmark
        // signature or the Finder flag.
        EXPECT_FALSE(ref.Alias());
        EXPECT_TRUE(ref.AbsolutePath().is_absolute());
    }
    // A link to a picture reads as the picture.
    if (!links) return;
    const auto stream = FileRef(folder.Path() / "link-to-picture.jpg").OpenAsBinaryFile();
    ASSERT_NE(stream, nullptr);
    // The bytes FF D8 read as a big-endian signed 16-bit number: 0xFFD8 is 65496, and 65496 -
    // 65536 = -40.
    EXPECT_EQ(stream->ReadShort(), -40);
}

// A default-constructed reference must answer each question with its empty value rather than
// throw, so callers need no check of their own first.
TEST(FileRefTest, NoPathIsNothing) {
    const FileRef none;
    EXPECT_FALSE(none.Exists());
    EXPECT_FALSE(none.Directory());
    EXPECT_FALSE(none.Alias());
    EXPECT_EQ(none.MacType(), "");
    EXPECT_EQ(none.OpenAsBinaryFile(), nullptr);
    EXPECT_FALSE(none.OpenResourceFork().has_value());
}

// The signature is "book", four NUL bytes and "mark" at the very start, 12 bytes in all. A file of
// just those 12 bytes passes and one of 11 fails; blanks, a single NUL or one byte in front also
// break the match.
TEST(FileRefTest, AliasByBookmarkSignature) {
    ScratchFolder folder;
    struct Case {
        const char* name;
        std::string content;
        bool alias;
    };
    const std::vector<Case> cases = {
        {"bookmark", kBookmark, true},
        {"bookmark-exact", kBookmark.substr(0, 12), true},
        {"bookmark-cut", kBookmark.substr(0, 11), false},
        {"book-blanks", "book    mark", false},
        {"book-one-nul", std::string("book\0mark", 9), false},
        {"mark-later", "x" + kBookmark, false},
        {"jpeg", Bytes({0xFF, 0xD8, 0xFF}), false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileRef ref(folder.Write(c.name, c.content));
        EXPECT_EQ(ref.Alias(), c.alias);
        auto stream = ref.OpenAsBinaryFile();
        ASSERT_NE(stream, nullptr);
        // The alias test on an open stream must put the position back where the caller had it. For
        // the empty and the three-byte file, 5 lies past the end, so the position may not be
        // clamped to the length either.
        stream->SetPosition(5);
        EXPECT_EQ(ref.Alias(*stream), c.alias);
        EXPECT_EQ(stream->Position(), 5);
    }
}

// Only the flag bit 0x8000 makes a file an alias: 0x7FFF sets all the other bits and still gives
// false. A type of four NUL bytes counts as no type and comes back as an empty string, the same as
// a companion without Finder info or one that is no AppleDouble file.
TEST(FileRefTest, AliasAndTypeCodeFromTheCompanionFinderInfo) {
    ScratchFolder folder;
    struct Case {
        const char* name;
        std::string companion;  // empty: none
        bool alias;
        std::string type;
    };
    const std::vector<Case> cases = {
        {"plain.jpg", "", false, ""},
        {"alias-file", BuildAppleDouble({{9, FinderInfoBytes("fdrp", "MACS", 0x8000)}}), true, "fdrp"},
        {"typed.jpg", BuildAppleDouble({{9, FinderInfoBytes("JPEG", "8BIM", 0x0000)}}), false, "JPEG"},
        {"other-flags", BuildAppleDouble({{9, FinderInfoBytes("TEXT", "ttxt", 0x7FFF)}}), false, "TEXT"},
        {"no-type", BuildAppleDouble({{9, FinderInfoBytes(std::string(4, '\0'), "ttxt", 0)}}), false, ""},
        {"fork-only", BuildAppleDouble({{2, BuildFork({{"8BIM", 1058, kExif}}).bytes}}), false, ""},
        {"not-appledouble", "just some text beside the file", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileRef ref(folder.Write(c.name, "data of the file"));
        // The companion is written after the reference is made, so the answers below depend on a
        // look-up at the time of the question, not in the constructor.
        if (!c.companion.empty()) folder.Write(std::string("._") + c.name, c.companion);
        EXPECT_EQ(ref.Alias(), c.alias);
        EXPECT_EQ(ref.MacType(), c.type);
        auto stream = ref.OpenAsBinaryFile();
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(ref.Alias(*stream), c.alias);
    }
}

// The companion sets the alias flag on purpose: being a folder overrides it.
TEST(FileRefTest, FolderWithACompanionIsNoAlias) {
    ScratchFolder folder;
    fs::create_directory(folder.Path() / "album");
    folder.Write("._album", BuildAppleDouble({{9, FinderInfoBytes("fold", "MACS", 0x8000)}}));
    const FileRef ref(folder.Path() / "album");
    EXPECT_TRUE(ref.Directory());
    EXPECT_FALSE(ref.Alias());
    EXPECT_FALSE(ref.OpenResourceFork().has_value());
}

TEST(FileRefTest, ResourceForkFromTheCompanion) {
    ScratchFolder folder;
    const FileRef ref(folder.Write("IMG_0042.JPG", Bytes({0xFF, 0xD8})));
    EXPECT_FALSE(ref.OpenResourceFork().has_value());

    // Two resources share the type "8BIM", so the look-up has to match the number as well as the
    // type.
    const std::string fork = BuildFork({{"8BIM", 1005, "res"}, {"8BIM", 1058, kExif}}).bytes;
    folder.Write("._IMG_0042.JPG", BuildAppleDouble({{9, FinderInfoBytes("JPEG", "8BIM", 0)}, {2, fork}}));
    auto opened = ref.OpenResourceFork();
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->GetResource("8BIM", 1058), kExif);
    EXPECT_EQ(opened->GetResource("8BIM", 1005), "res");
    // A number the fork lacks gives an empty string, and so does any look-up after Close, so an
    // empty result alone does not tell the two apart.
    EXPECT_EQ(opened->GetResource("8BIM", 1006), "");
    opened->Close();
    EXPECT_EQ(opened->GetResource("8BIM", 1058), "");
}

// Each companion here exists but must yield no fork: no entry 2, an entry of length zero, an entry
// reaching beyond the file, a wrong magic number, or a file of no bytes at all.
TEST(FileRefTest, CompanionsWithoutAUsableFork) {
    ScratchFolder folder;
    const std::string fork = BuildFork({{"8BIM", 1058, kExif}}).bytes;
    std::string cut = BuildAppleDouble({{2, fork}});
    cut.resize(cut.size() - 1);  // the fork entry runs past the end
    struct Case {
        const char* name;
        std::string companion;
    };
    const std::vector<Case> cases = {
        {"info-only", BuildAppleDouble({{9, FinderInfoBytes("JPEG", "8BIM", 0)}})},
        {"empty-fork", BuildAppleDouble({{2, ""}})},
        {"cut-fork", cut},
        {"bad-magic", std::string("\x00\x05\x16\x00", 4) + BuildAppleDouble({{2, fork}}).substr(4)},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileRef ref(folder.Write(c.name, "data"));
        // Unlike the alias table above, an empty string here still writes a companion, of zero
        // length.
        folder.Write(std::string("._") + c.name, c.companion);
        EXPECT_FALSE(ref.OpenResourceFork().has_value());
    }
    // A folder, a named pipe where the companion should be: not opened.
    const FileRef ref(folder.Write("picture", "data"));
    fs::create_directory(folder.Path() / "._picture");
    EXPECT_FALSE(ref.OpenResourceFork().has_value());
    EXPECT_EQ(ref.MacType(), "");
#if !defined(_WIN32)  // no named pipes in the file system there
    const FileRef piped(folder.Write("piped", "data"));
    // Opening a named pipe for reading normally waits for a writer. None ever comes here, so a
    // reference that opened the pipe that way would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((folder.Path() / "._piped").c_str(), 0600), 0);
    EXPECT_FALSE(piped.OpenResourceFork().has_value());
    EXPECT_EQ(piped.MacType(), "");
#endif
}

// The look-up of a missing companion is made once per opening of the file:
// while a stream opened through the reference is open, a companion that
// appears later is not seen; once it is closed, it is.
TEST(FileRefTest, MissingCompanionRememberedWhileTheFileIsOpen) {
    ScratchFolder folder;
    const FileRef ref(folder.Write("IMG_0042.JPG", Bytes({0xFF, 0xD8})));
    const std::string companion =
        BuildAppleDouble({{9, FinderInfoBytes("JPEG", "8BIM", 0x8000)}, {2, BuildFork({{"8BIM", 1058, kExif}}).bytes}});
    {
        auto stream = ref.OpenAsBinaryFile();
        ASSERT_NE(stream, nullptr);
        // This question finds no companion, and that answer has to hold until Close, even for
        // calls such as MacType that are not handed the stream.
        EXPECT_FALSE(ref.Alias(*stream));
        folder.Write("._IMG_0042.JPG", companion);
        EXPECT_FALSE(ref.Alias(*stream));
        EXPECT_EQ(ref.MacType(), "");
        EXPECT_FALSE(ref.OpenResourceFork().has_value());
        // The explicit Close ends the remembered period, not the destruction of the stream, which
        // comes only at the end of the block. The flag 0x8000 in the companion then turns the
        // alias answer from false to true.
        stream->Close();
        // Closed: the reference looks again.
        EXPECT_TRUE(ref.Alias(*stream));
        EXPECT_EQ(ref.MacType(), "JPEG");
    }
    auto stream = ref.OpenAsBinaryFile();
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(ref.Alias(*stream));
    auto fork = ref.OpenResourceFork();
    ASSERT_TRUE(fork.has_value());
    EXPECT_EQ(fork->GetResource("8BIM", 1058), kExif);
}

// A companion that is there is looked up once per opening too: the alias
// test, the type code and the fork of one read all come from that look-up,
// the fork read through the companion opened then.
TEST(FileRefTest, CompanionLookedUpOncePerOpening) {
#if defined(_WIN32)
    GTEST_SKIP() << "an open file cannot be removed on Windows";
#endif
    ScratchFolder folder;
    const FileRef ref(folder.Write("IMG_0042.JPG", Bytes({0xFF, 0xD8})));
    folder.Write(
        "._IMG_0042.JPG",
        BuildAppleDouble({{9, FinderInfoBytes("JPEG", "8BIM", 0)}, {2, BuildFork({{"8BIM", 1058, kExif}}).bytes}}));
    auto stream = ref.OpenAsBinaryFile();
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(ref.Alias(*stream));
    // With the name gone from the folder, the type code and the fork can only come from what was
    // kept since the opening. On POSIX systems a removed file stays readable through a handle that
    // is already open.
    ASSERT_TRUE(fs::remove(folder.Path() / "._IMG_0042.JPG"));
    EXPECT_EQ(ref.MacType(), "JPEG");
    auto fork = ref.OpenResourceFork();
    ASSERT_TRUE(fork.has_value());
    EXPECT_EQ(fork->GetResource("8BIM", 1058), kExif);
    // Closing drops what was kept, so the next questions search the folder again and find nothing.
    stream->Close();
    EXPECT_EQ(ref.MacType(), "");
    EXPECT_FALSE(ref.OpenResourceFork().has_value());
}

// Without an open stream every question looks afresh.
TEST(FileRefTest, CompanionLookedUpAfreshWithoutAnOpenStream) {
    // The same reference is asked three times, with the companion absent, present and removed
    // again; an answer kept from one question to the next would fail the second or third check.
    ScratchFolder folder;
    const FileRef ref(folder.Write("letter", "text"));
    EXPECT_EQ(ref.MacType(), "");
    folder.Write("._letter", BuildAppleDouble({{9, FinderInfoBytes("TEXT", "ttxt", 0)}}));
    EXPECT_EQ(ref.MacType(), "TEXT");
    std::filesystem::remove(folder.Path() / "._letter");
    EXPECT_EQ(ref.MacType(), "");
}

// For "album/" the companion is still "._album" beside the folder. The standard library gives such
// a path an empty file name, so a companion name built straight from it would be "._" inside the
// folder.
TEST(FileRefTest, FolderNamedWithATrailingSeparator) {
    ScratchFolder folder;
    fs::create_directory(folder.Path() / "album");
    folder.Write("._album", BuildAppleDouble({{9, FinderInfoBytes("fold", "MACS", 0)}}));
    EXPECT_EQ(FileRef(folder.Path() / "album").MacType(), "fold");
    EXPECT_EQ(FileRef(folder.Path() / "album" / "").MacType(), "fold");
    EXPECT_EQ(FileRef(folder.Path() / "album" / "").Name(), "album");
}

// The companion belongs to the name as given: a damaged map inside it
// yields no resource but still a fork.
TEST(FileRefTest, DamagedForkInTheCompanion) {
    ScratchFolder folder;
    std::string fork = BuildFork({{"8BIM", 1058, kExif}}).bytes;
    // Bytes 4 to 7 of a resource fork hold the big-endian offset of its map, here 0xFFFFFF00. The
    // AppleDouble entry itself is intact, so the fork opens, unlike the cut one above, and the
    // damage shows only as empty resources.
    fork.replace(4, 4, std::string("\xFF\xFF\xFF\x00", 4));  // map offset past the end
    const FileRef ref(folder.Write("damaged.jpg", "data"));
    folder.Write("._damaged.jpg", BuildAppleDouble({{2, fork}}));
    auto opened = ref.OpenResourceFork();
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->GetResource("8BIM", 1058), "");
}

}  // namespace
}  // namespace velmora::metadata
