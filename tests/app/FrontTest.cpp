// What a start does with the names of its command line before it hands
// them over: each becomes an absolute path, or a line of its own that says
// why it cannot be opened (the others go on); and what it says when the
// running program does not take them all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "ScratchFolder.h"
#include "app/Front.h"

namespace {

using velmora::app::FilesOfStart;
using velmora::app::StartFiles;
using Strings = std::vector<std::string>;

// The current folder for as long as it lives; the former one afterwards.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::filesystem::path& folder) : former_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~CurrentFolder() { std::filesystem::current_path(former_); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::filesystem::path former_;
};

std::string Refused(const std::string& name, const std::string& reason) {
    return "velmora: " + name + ": cannot be opened (" + reason + ")\n";
}

TEST(FilesOfStart, RelativeNamesAreTakenFromTheCurrentFolder) {
    const velmora::testing::ScratchFolder scratch;
    const CurrentFolder here(scratch.Path());
    const std::string folder = std::filesystem::current_path().string();
    const StartFiles files = FilesOfStart({"-x.jpg", "sub/bad\xff.jpg", "", "/abs/a.jpg"});
    EXPECT_EQ(files.paths, (Strings{folder + "/-x.jpg", folder + "/sub/bad\xff.jpg", "/abs/a.jpg"}));
    EXPECT_EQ(files.refused, "");
}

// A path longer than the running program takes, given as it is or made so
// by the current folder: refused on its own line, between names that go on.
TEST(FilesOfStart, APathTooLongIsRefusedAndTheOthersGoOn) {
    const velmora::testing::ScratchFolder scratch;
    const CurrentFolder here(scratch.Path());
    const std::string folder = std::filesystem::current_path().string();
    const std::string longest = "/" + std::string(4095, 'a');
    const std::string tooLong = "/" + std::string(4096, 'b');
    const std::string longOnceAbsolute(4096 - folder.size(), 'c');
    const StartFiles files = FilesOfStart({"/good/1.jpg", tooLong, longest, longOnceAbsolute, "2.jpg"});
    EXPECT_EQ(files.paths, (Strings{"/good/1.jpg", longest, folder + "/2.jpg"}));
    const std::string reason = "its path is longer than 4096 bytes";
    EXPECT_EQ(files.refused, Refused(tooLong, reason) + Refused(longOnceAbsolute, reason));
}

// A start from a folder that has been removed has no place for a relative
// name; absolute ones go on.
TEST(FilesOfStart, RelativeNamesFromARemovedCurrentFolderAreRefused) {
    const velmora::testing::ScratchFolder scratch;
    const std::filesystem::path gone = scratch.Path() / "gone";
    std::filesystem::create_directory(gone);
    const CurrentFolder here(gone);
    ASSERT_EQ(::rmdir(gone.c_str()), 0);
    const StartFiles files = FilesOfStart({"rel.jpg", "/abs.jpg", "sub/x.jpg"});
    EXPECT_EQ(files.paths, Strings{"/abs.jpg"});
    const std::string reason = "the current folder no longer exists";
    EXPECT_EQ(files.refused, Refused("rel.jpg", reason) + Refused("sub/x.jpg", reason));
}

// Without a running program the start becomes the program, which says
// itself which names it cannot open.
TEST(HandToRunningProgram, WithoutARunningProgramTheStartSaysNothingYet) {
    const velmora::testing::ScratchFolder scratch;
    const StartFiles files = FilesOfStart({"/" + std::string(5000, 'a'), "/a.jpg"});
    ASSERT_FALSE(files.refused.empty());
    for (const StartFiles& start : {files, StartFiles{}}) {
        std::string said;
        EXPECT_EQ(velmora::app::HandToRunningProgram(start, (scratch.Path() / "instance").string(), said),
                  std::nullopt);
        EXPECT_EQ(said, "");
    }
}

TEST(NotTakenMessage, SaysHowManyOfTheFilesWereTaken) {
    EXPECT_EQ(velmora::app::NotTakenMessage(2000, 60000),
              "velmora: the running Velmora took 2000 of 60000 files; the others were not opened\n");
    EXPECT_EQ(velmora::app::NotTakenMessage(1, 2),
              "velmora: the running Velmora took 1 of 2 files; the others were not opened\n");
    EXPECT_EQ(velmora::app::NotTakenMessage(0, 3),
              "velmora: the running Velmora did not take the files in time (it is busy or does not answer); "
              "they were not opened\n");
}

}  // namespace
