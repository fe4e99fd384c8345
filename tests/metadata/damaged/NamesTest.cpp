// File names with blanks, quotes, non-ASCII letters, bytes that are not
// UTF-8 and shell metacharacters, through the reader and through
// velmora-caption run as a user's script would run it (no shell between).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "HostileSupport.h"
#include "Process.h"
#include "metadata/ReadExif.h"
#include "metadata/FileRef.h"

namespace velmora::hostile {
namespace {

struct Name {
    std::string bytes;     // the name in the file system
    std::string caption;   // the name as the plain output writes it (UTF-8, commas as full stops,
                           // control characters as spaces)
    std::string json;      // the name as the JSON "file" field writes it, quotes included
    std::string img = {};  // the name in the "[img]" line, which keeps its commas (UTF-8), when it differs
};

void PrintTo(const Name& name, std::ostream* os) { *os << name.json; }

std::vector<Name> Names() {
    return {
        {"with space.jpg", "with space.jpg", "\"with space.jpg\""},
        {"it's \"quoted\".jpg", "it's \"quoted\".jpg", "\"it's \\\"quoted\\\".jpg\""},
        {"\xC3\xA9t\xC3\xA9 \xE5\x86\x99\xE7\x9C\x9F.jpg",
         "\xC3\xA9t\xC3\xA9 \xE5\x86\x99\xE7\x9C\x9F.jpg",
         "\"\xC3\xA9t\xC3\xA9 \xE5\x86\x99\xE7\x9C\x9F.jpg\""},
        // Latin-1 bytes, not UTF-8: read as Latin-1.
        {"\xE9t\xE9.jpg", "\xC3\xA9t\xC3\xA9.jpg", "\"\xC3\xA9t\xC3\xA9.jpg\""},
        {"$(touch PWNED); `touch PWNED` | & > < * ? ~ #!.jpg",
         "$(touch PWNED); `touch PWNED` | & > < * ? ~ #!.jpg",
         "\"$(touch PWNED); `touch PWNED` | & > < * ? ~ #!.jpg\""},
        {"back\\slash\ttab.jpg", "back\\slash tab.jpg", "\"back\\\\slash\\ttab.jpg\""},
        {"line\nNom de l'image: feed.jpg", "line Nom de l'image: feed.jpg", "\"line\\nNom de l'image: feed.jpg\""},
        {"-dash, comma.jpg", "-dash. comma.jpg", "\"-dash, comma.jpg\"", "-dash, comma.jpg"},
    };
}

using ToolRun = velmora::testing::ProcessResult;

// Runs the tool in `folder` with these arguments, no shell in between.
ToolRun RunTool(const std::filesystem::path& folder, const std::vector<std::string>& args) {
    return velmora::testing::RunProcess(VELMORA_CAPTION_TOOL, args, {}, folder);
}

class NamesTest : public ::testing::TestWithParam<Name> {
protected:
    Scratch scratch;
};

TEST_P(NamesTest, TheReaderReadsThePicture) {
    const Name& name = GetParam();
    scratch.Write(name.bytes, Jpeg(OrdinaryTiff().Build()));
    const metadata::FileRef file(scratch.Path() / name.bytes);
    EXPECT_EQ(file.Name(), name.bytes);
    const auto record = metadata::ReadExif(file);
    EXPECT_FALSE(record.Failed()) << ErrorOf(record);
    EXPECT_EQ(record.values.model, "Canon EOS 20D");
}

TEST_P(NamesTest, TheToolNamesThePictureAndRunsNothing) {
    const Name& name = GetParam();
    scratch.Write(name.bytes, Jpeg(OrdinaryTiff().Build()));

    const ToolRun plain = RunTool(scratch.Path(), {"--", name.bytes});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(plain.out.substr(0, plain.out.find("\nAppareil: ")), "Nom de l'image: " + name.caption);

    const ToolRun json = RunTool(scratch.Path(), {"--json", "--", name.bytes});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out.rfind("{\"file\": " + name.json + ", \"caption\": \"Nom de l'image: ", 0), 0U) << json.out;

    // An error names the file as it was given.
    const std::string missing = name.bytes + ".missing";
    const ToolRun error = RunTool(scratch.Path(), {"--", missing});
    EXPECT_EQ(error.status, 1);
    EXPECT_EQ(error.err, missing + ": Error: File wasn't found\n");

    EXPECT_FALSE(std::filesystem::exists(scratch.Path() / "PWNED"));
}

INSTANTIATE_TEST_SUITE_P(Awkward, NamesTest, ::testing::ValuesIn(Names()));

// Every picture of one command line, awkward names among them, in order.
TEST(NamesTest, ManyAwkwardNamesInOneRun) {
    Scratch scratch;
    std::vector<std::string> args{"--bbcode", "--url", "http://a.example/p h\"o'to$/", "--"};
    std::string expected;
    for (const Name& name : Names()) {
        scratch.Write(name.bytes, Jpeg(OrdinaryTiff().Build()));
        args.push_back(name.bytes);
        expected += "[img]http://a.example/p h\"o'to$/" + (name.img.empty() ? name.caption : name.img) + "[/img]\n";
    }
    const ToolRun run = RunTool(scratch.Path(), args);
    EXPECT_EQ(run.status, 0) << run.err;
    std::string images;
    for (std::size_t at = run.out.find("[img]"); at != std::string::npos; at = run.out.find("[img]", at + 1)) {
        images += run.out.substr(at, run.out.find('\n', at) - at + 1);
    }
    EXPECT_EQ(images, expected);
}

// Things that are not pictures in a picture's place: each ends at once with
// a message, through the reader and through the tool. A named pipe must
// not wait for a writer; a device must not be read without end.
TEST(SpecialFilesTest, EndWithAMessage) {
    Scratch scratch;
    const auto pipe = scratch.Path() / "pipe.jpg";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto loop = scratch.Path() / "loop.jpg";
    std::filesystem::create_symlink(loop, loop);
    const auto dangling = scratch.Path() / "dangling.jpg";
    std::filesystem::create_symlink(scratch.Path() / "nothing", dangling);
    const auto folderLink = scratch.Path() / "folder.jpg";
    std::filesystem::create_directory_symlink(scratch.Path(), folderLink);

    struct Special {
        std::string path;
        std::vector<std::string_view> messages;  // what the reader may say
    };
    const std::vector<Special> specials{
        {pipe.string(),
         {metadata::Message(metadata::ReadError::NoExif), metadata::Message(metadata::ReadError::Reading)}},
        {"/dev/zero",
         {metadata::Message(metadata::ReadError::NoExif), metadata::Message(metadata::ReadError::Reading)}},
        {"/dev/null",
         {metadata::Message(metadata::ReadError::NoExif), metadata::Message(metadata::ReadError::Reading)}},
        {"/proc/self/status",
         {metadata::Message(metadata::ReadError::NoExif), metadata::Message(metadata::ReadError::Reading)}},
        {folderLink.string(), {metadata::Message(metadata::ReadError::Folder)}},
        {loop.string(),
         {metadata::Message(metadata::ReadError::FileNotFound), metadata::Message(metadata::ReadError::Reading)}},
        {dangling.string(),
         {metadata::Message(metadata::ReadError::FileNotFound), metadata::Message(metadata::ReadError::Reading)}},
    };
    for (const Special& special : specials) {
        const metadata::FileRef file{std::filesystem::path(special.path)};
        const auto record = metadata::ReadExif(file);
        const std::string message = ErrorOf(record);
        EXPECT_NE(std::find(special.messages.begin(), special.messages.end(), message), special.messages.end())
            << special.path << ": reader says \"" << message << "\"";

        const ToolRun run = RunTool(scratch.Path(), {"--", special.path});
        EXPECT_EQ(run.status, 1) << special.path;
        bool known = false;
        for (std::string_view m : special.messages) {
            known = known || run.err == special.path + ": Error: " + std::string(m) + "\n";
        }
        EXPECT_TRUE(known) << special.path << ": the tool says " << run.err;
    }
}

}  // namespace
}  // namespace velmora::hostile
