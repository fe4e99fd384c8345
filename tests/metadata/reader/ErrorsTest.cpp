// The five errors of a failed read, each with its message and no values.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "ReaderSupport.h"
#include "ForkBuilder.h"
#include "PictureBuilders.h"
#include "TiffBuilder.h"
#include "metadata/BinaryStream.h"
#include "metadata/ReadExif.h"
#include "metadata/Formatters.h"
#include "metadata/MetadataRecord.h"

namespace velmora::testing {
namespace {

// Builds the picture that the tests below expect to read without error. The model text marks the
// file: a value that turns up in a record can be traced to the picture it came from, such as "Good
// Camera" for a first read.
std::string GoodJpeg(std::string_view model = "Good Camera") {
    TiffBuilder b(true);
    b.Ifd0(b.Ascii(271, "Maker")).Ifd0(b.Ascii(272, model)).Exif(b.Short(34855, 100));
    return Jpeg(b.Build());
}

// A successful read, then a read that fails an early check: the second read
// gives its error and nothing of the first read.
struct EarlyCase {
    // Becomes part of the test's name, so it must be unique in the list and hold only letters,
    // digits and underscores.
    std::string name;
    std::string message;
    // Runs inside the test and puts the files into that test's own folder, which does not exist
    // yet when the list of cases is built.
    std::function<std::filesystem::path(const ScratchDir&)> make;  // empty path: no file at all
};

std::vector<EarlyCase> EarlyCases() {
    return {
        {"NoFile", "File wasn't found", [](const ScratchDir&) { return std::filesystem::path(); }},
        {"PathNamingNothing", "File wasn't found", [](const ScratchDir& d) { return d.Path() / "missing.jpg"; }},
        {"DanglingLink",
         "File wasn't found",
         [](const ScratchDir& d) {
             // The target is never created, so the link itself exists while following it leads
             // nowhere.
             std::filesystem::create_symlink(d.Path() / "nowhere.jpg", d.Path() / "link.jpg");
             return d.Path() / "link.jpg";
         }},
        {"Folder",
         "Can't get folder info",
         [](const ScratchDir& d) {
             // The picture extension must not matter: a folder is told by what it is, not by its
             // name.
             std::filesystem::create_directory(d.Path() / "folder.jpg");
             return d.Path() / "folder.jpg";
         }},
        {"LinkToFolder",
         "Can't get folder info",
         [](const ScratchDir& d) {
             std::filesystem::create_directory(d.Path() / "real");
             std::filesystem::create_directory_symlink(d.Path() / "real", d.Path() / "link");
             return d.Path() / "link";
         }},
        // The folder test comes before the alias test.
        {"FolderWithAliasFlag",
         "Can't get folder info",
         [](const ScratchDir& d) {
             std::filesystem::create_directory(d.Path() / "flagged");
             // The companion's flag alone would give the alias message, as FinderInfoAliasFlag
             // below shows. Expecting the folder message here therefore pins the order of the two
             // checks.
             d.Write("._flagged",
                     BuildAppleDouble(
                         {{9, FinderInfoBytes("fold", "8BIM", 0x8000)}, {2, BuildFork({{"XXXX", 1, "x"}}).bytes}}));
             return d.Path() / "flagged";
         }},
        {"Bookmark",
         "Can't get alias file info",
         [](const ScratchDir& d) {
             // The explicit length 12 (4 + 4 + 4) keeps the zero bytes; without it the string
             // would end after "book". A whole good picture follows, so a reader that missed the
             // bookmark and searched on would have values to find.
             return d.Write("alias", std::string("book\0\0\0\0mark", 12) + std::string(40, '\0') + GoodJpeg());
         }},
        {"FinderInfoAliasFlag",
         "Can't get alias file info",
         [](const ScratchDir& d) {
             // The flag is in the companion file only. The picture beside it is sound, and its
             // model text would appear in the record if the flag were passed over.
             d.Write("._alias.jpg",
                     BuildAppleDouble(
                         {{9, FinderInfoBytes("JPEG", "8BIM", 0x8000)}, {2, BuildFork({{"XXXX", 1, "x"}}).bytes}}));
             return d.Write("alias.jpg", GoodJpeg("Not to be read"));
         }},
    };
}

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const EarlyCase& c, std::ostream* out) { *out << c.name; }

class EarlyCheckTest : public ::testing::TestWithParam<EarlyCase> {};

// The good read comes first and must succeed, otherwise an empty second record would prove nothing
// about values carried over.
TEST_P(EarlyCheckTest, GivesItsErrorAndNoValues) {
    ScratchDir dir;
    const auto first = ReadPath(dir.Write("first.jpg", GoodJpeg()));
    ASSERT_EQ(ErrorOf(first), "");
    ASSERT_EQ(first.values.model, "Good Camera");
    const auto second = ReadPath(GetParam().make(dir));
    EXPECT_EQ(ErrorOf(second), GetParam().message);
    // Comparing with a default record covers the fields as a whole, so a single leftover value of
    // any kind fails the test.
    EXPECT_EQ(second.values, metadata::ExifRecord{});
    // The first read's record is the caller's own.
    EXPECT_EQ(first.values.model, "Good Camera");
}

INSTANTIATE_TEST_SUITE_P(Checks,
                         EarlyCheckTest,
                         ::testing::ValuesIn(EarlyCases()),
                         [](const ::testing::TestParamInfo<EarlyCase>& param) { return param.param.name; });

TEST(ReaderErrors, LinkToAPictureIsThatPicture) {
    ScratchDir dir;
    const auto target = dir.Write("real.jpg", GoodJpeg("Linked"));
    // The counterpart of DanglingLink and LinkToFolder above: the outcome depends on what the link
    // leads to, not on its being a link.
    std::filesystem::create_symlink(target, dir.Path() / "link.jpg");
    const auto record = ReadPath(dir.Path() / "link.jpg");
    ASSERT_EQ(ErrorOf(record), "");
    EXPECT_EQ(record.values.model, "Linked");
}

TEST(ReaderErrors, UnreadableFileIsAReadError) {
    ScratchDir dir;
    const auto file = dir.Write("locked.jpg", GoodJpeg());
    ASSERT_EQ(ErrorOf(ReadPath(file)), "");
    std::filesystem::permissions(file, std::filesystem::perms::none);
    // Gives a plain bool, because the child process below can hand back its result only as an exit
    // status.
    const auto readLocked = [&] {
        const auto record = ReadPath(file);
        // Nothing of the earlier read of the same file.
        return ErrorOf(record) == "Error reading EXIF info" && record.values == metadata::ExifRecord{};
    };
    // An ordinary user is stopped by the permissions, so the check can run right here in the test
    // process.
    if (::geteuid() != 0) {
        EXPECT_TRUE(readLocked()) << ErrorOf(ReadPath(file));
        return;
    }
    // Permissions do not stop the superuser: the file still opens...
    EXPECT_NE(metadata::BinaryStream::OpenAsBinaryFile(file), nullptr);
    // ...so the read runs in a child process that gives up its rights.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Each path through the child ends in _exit, so the destructor of dir and GoogleTest's own
    // shutdown do not run a second time while the parent still uses the folder.
    if (child == 0) {
        // The group has to change first: once the user ID is given up, the process no longer has
        // the right to change its group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        // The folder must be reachable for the test to say anything.
        if (::access(dir.Path().c_str(), X_OK) != 0) ::_exit(5);
        // Status 4 separates a file that still opens, where the setup has no effect, from a wrong
        // record, which is status 1.
        if (metadata::BinaryStream::OpenAsBinaryFile(file) != nullptr) ::_exit(4);
        ::_exit(readLocked() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status, so the codes below mean something only after
    // this check.
    ASSERT_TRUE(WIFEXITED(status));
    // Statuses 3 and 5 say that the conditions could not be set up, which tells nothing about the
    // reader, so the test is skipped and not failed.
    if (WEXITSTATUS(status) == 3 || WEXITSTATUS(status) == 5) {
        GTEST_SKIP() << "running as root and no unprivileged user can reach the scratch folder";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong record, 4: the file still opened";
}

TEST(ReaderErrors, AFailedReadGivesNoValuesAndLeavesAnEarlierOne) {
    ScratchDir dir;
    const auto first = ReadPath(dir.Write("first.jpg", GoodJpeg()));
    ASSERT_EQ(ErrorOf(first), "");
    // The space after \xD8 also ends the hex escape, which would otherwise take in any hex digits
    // that follow.
    const auto second = ReadPath(dir.Write("none.jpg", "\xFF\xD8 no exif at all"));
    EXPECT_EQ(ErrorOf(second), "File does not contain EXIF info");
    EXPECT_EQ(second.values.model, "");
    // The caller's earlier record is not changed by the new read.
    EXPECT_EQ(first.values.model, "Good Camera");
    EXPECT_FALSE(first.Failed());
}

TEST(ReaderErrors, SecondReadHoldsNothingOfTheFirst) {
    ScratchDir dir;
    TiffBuilder full(true);
    // Sets the three fields that the second picture lacks: maker (271), software (305) and flash
    // (37385). If one were dropped here, its check below would pass without testing anything.
    full.Ifd0(full.Ascii(271, "Maker A")).Ifd0(full.Ascii(305, "Software A")).Exif(full.Short(37385, 1));
    ASSERT_EQ(ErrorOf(ReadPath(dir.Write("a.jpg", Jpeg(full.Build())))), "");
    TiffBuilder bare(false);
    bare.Exif(bare.Short(34855, 50));
    const auto record = ReadPath(dir.Write("b.jpg", Jpeg(bare.Build())));
    ASSERT_EQ(ErrorOf(record), "");
    EXPECT_EQ(record.values.software, "");
    EXPECT_EQ(record.values.manufacturer, "");
    EXPECT_EQ(record.values.flash, "");  // the words of no flash tag: none
    EXPECT_EQ(record.values.isoRating, 50);
}

}  // namespace
}  // namespace velmora::testing
