/*
 * Runs the velmora-caption program as a child process and checks what its user sees: standard
 * output, standard error, exit status and, in one case, peak memory. The inputs are pictures made
 * by ExifBuilder and written to a scratch folder, or the real pictures of the fixture folder.
 * Results come back as a ProcessResult and are compared as whole texts, or split into lines and
 * parsed as JSON. The expected captions stand next to the builders of their pictures, and the two
 * must be changed together. Status 0 is a run without errors, 1 a file or a write that failed, 2
 * bad usage.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <velmora/Version.h>

#include "ExifBuilder.h"
#include "Process.h"
#include "ScratchFolder.h"
#include "metadata/TextEncoding.h"

namespace {

namespace fs = std::filesystem;
using velmora::testing::EnvChange;
using velmora::testing::ExifBuilder;
using velmora::testing::ProcessResult;
using velmora::testing::RunProcess;

// Both macros must be defined by the build: the program to run and the folder of the fixtures.
const std::string kTool = VELMORA_CAPTION_EXE;
const fs::path kData = VELMORA_TOOL_DATA;
// Compared to the letter: HelpStartsWithTheUsage wants it as the whole first line of --help, and
// BadUsageExitsTwoWithOneUsageLine looks for it inside the one error line. A new option in the
// tool's usage has to be added here too.
constexpr const char* kUsage =
    "usage: velmora-caption [--tags FORM] [--bbcode] [--lang LANG] [--lens] [--url BASE] [--json] [-r] [-j N] "
    "[--version] [--help] PATH...";
// The letter à as its two UTF-8 bytes, so that the expected texts do not depend on the encoding of
// the source.
constexpr const char* kAgrave = "\xC3\xA0";

ProcessResult RunTool(const std::vector<std::string>& args, const std::vector<EnvChange>& env = {}) {
    return RunProcess(kTool, args, env);
}

// Splits at line feeds only, so a carriage return stays in its line. The feed that ends the text
// opens no further line: "a\n\nb\n" gives "a", "" and "b", and an empty text gives no line at all.
// Callers that use at(0) therefore get an exception, and a failed test, when there was no output.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Data(const char* name) { return (kData / name).string(); }

using TempDir = velmora::testing::ScratchFolder;

// Example 1's values in a little-endian JPEG.
std::string CanonJpeg() {
    // 56/10 is the f:5.6 of the caption and 1/250 its 1/250e. The bias of 0 and the flash code 0
    // are there on purpose: kCanonPlain shows neither of them, nor the maker, whose name the model
    // already holds.
    return ExifBuilder(true)
        .Make("Canon")
        .Model("Canon EOS 20D")
        .ExposureTime(1, 250)
        .FNumber(56, 10)
        .Iso(200)
        .ExposureBias(0, 1)
        .Flash(0)
        .FocalLength(50, 1)
        .Jpeg();
}
// The two spaces before the exposure time belong to the French text, and the tests compare them
// too.
const std::string kCanonPlain =
    std::string("Appareil: Canon EOS 20D - Vitesse:  1/250e ") + kAgrave + " f:5.6 - 200 ISO - Focale: 50 mm.";

// Example 2's values in a big-endian JPEG.
std::string NikonJpeg() {
    // Has no ISO entry, which the caption shows as "<inconnu> ISO". Unlike the Canon picture it
    // has a bias other than zero and a flash that fired, so both optional parts appear at the end
    // of the caption, and the maker follows the model in parentheses.
    return ExifBuilder(false)
        .Make("NIKON")
        .Model("E4500")
        .ExposureTime(1, 80)
        .FNumber(28, 10)
        .ExposureBias(1, 1)
        .Flash(7)
        .FocalLength(123, 10)
        .Jpeg();
}
// The point in "Yes. and" is a comma in the record: this form of the caption turns the commas of
// values into points. The JSON test below finds "Yes, and return light detected" in the record of
// the same picture.
const std::string kNikonPlain = std::string("Appareil: E4500 (NIKON) - Vitesse:  1/80e ") + kAgrave +
                                " f:2.8 - <inconnu> ISO - Focale: 12.3 mm. - Bias : 1 - Flash : Yes. and return "
                                "light detected";
// The settings line alone. The line of the image's name has font and colour tags of its own, so
// each line is complete by itself.
const std::string kNikonBBcodeSettings =
    std::string("[font=Trebuchet Ms][color=#666666][b]Appareil:[/b] E4500 (NIKON) - [b]Vitesse:[/b]  1/80e [b]") +
    kAgrave +
    "[/b] f:2.8 - <inconnu> ISO - [b]Focale:[/b] 12.3 mm. - [b]Bias :[/b] 1 - [b]Flash : [/b]Yes. and return light "
    "detected[/color][/font]";

// A long exposure, a negative third of a stop.
std::string LongExposureJpeg() {
    // 4/1 s is shown as "4s", without the fraction and the "e" of short times, and -1/3 as -0.3.
    // There is no flash entry, so the caption has no flash part.
    return ExifBuilder(true)
        .Make("Canon")
        .Model("Canon EOS 20D")
        .ExposureTime(4, 1)
        .FNumber(8, 1)
        .Iso(100)
        .ExposureBias(-1, 3)
        .FocalLength(18, 1)
        .Jpeg();
}

// The record's 34 keys in their order.
const std::vector<std::string> kRecordKeys = {"Model",
                                              "Manufacturer",
                                              "Software",
                                              "Artist",
                                              "Copyright",
                                              "Date Time",
                                              "Date Time Original",
                                              "Date Time Digitized",
                                              "Horizontal Resolution",
                                              "Vertical Resolution",
                                              "Resolution Unit",
                                              "Orientation",
                                              "Width",
                                              "Height",
                                              "Shutter Speed",
                                              "Aperture",
                                              "Exposure Program",
                                              "Metering Mode",
                                              "Focal Length",
                                              "Subject Distance",
                                              "Light Source",
                                              "Flash",
                                              "ISO Rating",
                                              "Brightness",
                                              "Exposure Bias",
                                              "Maximum Aperture",
                                              "Horizontal CCD Resolution",
                                              "Vertical CCD Resolution",
                                              "CCD Resolution Unit",
                                              "Image Sensor Type",
                                              "Compressed Bits Per Pixel",
                                              "Color Space",
                                              "Version",
                                              "Flash Pix Version"};

// A JSON value that keeps an object's members in the order they came.
using Json = nlohmann::ordered_json;

// The value of one whole JSON text, or none with *error set.
std::optional<Json> ParseJson(const std::string& text, std::string* error = nullptr) {
    try {
        // The parser throws on malformed text and also on anything but white space after the
        // value, so a line holding two objects is refused as well.
        return Json::parse(text);
    } catch (const Json::parse_error& failure) {
        if (error != nullptr) *error = failure.what();
        return std::nullopt;
    }
}

// The order is that of the text only because Json is the ordered kind; the library's default
// object sorts its keys, and the checks of key order would then prove nothing.
std::vector<std::string> Keys(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& member : object.items()) keys.push_back(member.key());
    return keys;
}

// Plain and BBcode output.

TEST(Tool, PlainCaptionsOneBlankLineBetweenFiles) {
    TempDir dir;
    const std::string canon = dir.Write("IMG_0042.JPG", CanonJpeg());
    const std::string nikon = dir.Write("DSCN0001.JPG", NikonJpeg());
    const ProcessResult r = RunTool({canon, nikon});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The whole output is compared: one blank line stands between two captions and none after the
    // last.
    EXPECT_EQ(
        r.out,
        "Nom de l'image: IMG_0042.JPG\n" + kCanonPlain + "\n\nNom de l'image: DSCN0001.JPG\n" + kNikonPlain + "\n");
}

TEST(Tool, BBcodeForm) {
    TempDir dir;
    const std::string nikon = dir.Write("DSCN0001.JPG", NikonJpeg());
    const ProcessResult r = RunTool({"--bbcode", nikon});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "[font=Trebuchet Ms][color=#666666][b]Nom de l'image:[/b] DSCN0001.JPG[/color][/font]\n" +
                  kNikonBBcodeSettings + "\n");
}

TEST(Tool, UrlLineInBBcodeFormOnly) {
    TempDir dir;
    // The comma in the name tells the two uses of it apart: the picture's address keeps
    // "DSC,1.JPG", as it must to find the file, while the caption shows "DSC.1.JPG".
    const std::string nikon = dir.Write("DSC,1.JPG", NikonJpeg());
    const std::string expectedFirst = "[img]http://example.org/a,b/DSC,1.JPG[/img]";
    // The same run in both spellings, the value as an argument of its own and after "=", the
    // second with an option following the PATH.
    for (const auto& args : {std::vector<std::string>{"--bbcode", "--url", "http://example.org/a,b/", nikon},
                             std::vector<std::string>{"--url=http://example.org/a,b/", nikon, "--bbcode"}}) {
        const ProcessResult r = RunTool(args);
        EXPECT_EQ(r.status, 0);
        const auto lines = Lines(r.out);
        ASSERT_EQ(lines.size(), 3u) << r.out;
        EXPECT_EQ(lines[0], expectedFirst);
        EXPECT_EQ(lines[1], "[font=Trebuchet Ms][color=#666666][b]Nom de l'image:[/b] DSC.1.JPG[/color][/font]");
        EXPECT_EQ(lines[2], kNikonBBcodeSettings);
    }
    // Without --bbcode the address has no effect.
    const ProcessResult plain = RunTool({"--url", "http://example.org/", nikon});
    EXPECT_EQ(plain.out, "Nom de l'image: DSC.1.JPG\n" + kNikonPlain + "\n");
}

// The usage error of a bad form or language names the choices.
TEST(Tool, BadTagsOrLanguageNamesTheChoices) {
    // The file a.jpg does not exist, yet the status is 2 and not 1: the options are judged before
    // any file is read.
    const ProcessResult tags = RunTool({"--tags=bb", "a.jpg"});
    EXPECT_EQ(tags.status, 2);
    // rfind with position 0 can match at the start only, so this asks whether the line begins with
    // the text; the usage follows on the same line.
    EXPECT_EQ(
        Lines(tags.err).at(0).rfind("velmora-caption: --tags takes plain, bbcode, markdown or html, not \"bb\"", 0), 0U)
        << tags.err;
    // The message quotes the language as it was typed. Capitals are not what is wrong with it:
    // TagsLanguageAndLens passes "IT" and "HTML" and both are taken.
    const ProcessResult lang = RunTool({"--lang", "EN-GB", "a.jpg"});
    EXPECT_EQ(lang.status, 2);
    EXPECT_EQ(Lines(lang.err).at(0).rfind("velmora-caption: --lang takes fr, en, de, es or it, not \"EN-GB\"", 0), 0U)
        << lang.err;
}

// --tags in both spellings, --bbcode as --tags bbcode, the last of them
// chosen; --lang and --lens; the picture line in each tagged form and none
// in plain text.
TEST(Tool, TagsLanguageAndLens) {
    const std::string nikon = (kData / "lens" / "nikon-d70-lens.jpg").string();
    // Chosen for its characters, which the forms treat differently. HTML writes "&" as "&amp;" and
    // keeps the spaces and parentheses; Markdown keeps "&" but writes a space as %20 and the
    // parentheses as %28 and %29, since a bare ")" would end the link.
    const std::string url = "http://example.org/a&b/my photos (1)/";
    const std::string html =
        "<img src=\"http://example.org/a&amp;b/my photos (1)/nikon-d70-lens.jpg\" alt=\"nikon-d70-lens.jpg\"><br>\n"
        "<span style=\"font-family:'Trebuchet MS';color:#666666\"><b>Nome dell'immagine:</b> nikon-d70-lens.jpg"
        "</span><br>\n"
        "<span style=\"font-family:'Trebuchet MS';color:#666666\"><b>Fotocamera:</b> NIKON D70 (NIKON CORPORATION) - "
        "<b>Tempo:</b> 1/200 s <b>a</b> f/9 - ISO 200 - <b>Focale:</b> 100 mm. - <b>Obiettivo:</b> AF-S DX "
        "Zoom-Nikkor 18-70mm f/3.5-4.5G IF-ED - <b>Compensazione:</b> -1 - <b>Flash:</b> Yes, and return light "
        "detected</span>\n";
    // The two spaces before a line feed are Markdown's hard line break; without them the lines
    // would run together when shown. The run for this text has no --lens, so no lens is named
    // although the picture has one.
    const std::string markdown =
        "![nikon-d70-lens.jpg](http://example.org/a&b/my%20photos%20%281%29/nikon-d70-lens.jpg)  \n"
        "**Bildname:** nikon-d70-lens.jpg  \n"
        "**Kamera:** NIKON D70 (NIKON CORPORATION) - **Belichtungszeit:** 1/200 s **bei** f/9 - ISO 200 - "
        "**Brennweite:** 100 mm. - **Belichtungskorrektur:** -1 - **Blitz:** Yes, and return light detected\n";
    const std::string plain =
        "Nombre de la imagen: nikon-d70-lens.jpg\n"
        "C\xC3\xA1mara: NIKON D70 (NIKON CORPORATION) - Velocidad: 1/200 s a f/9 - ISO 200 - Focal: 100 mm. - "
        "Objetivo: AF-S DX Zoom-Nikkor 18-70mm f/3.5-4.5G IF-ED - Compensaci\xC3\xB3n: -1 - Flash: Yes, and return "
        "light detected\n";
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // The first three rows reach the same HTML by different ways: separate values, "=" with an
    // earlier --bbcode overruled, and capitals with the options in another order. The last two
    // give --tags twice, where the later one counts. The plain row also passes --url, which must
    // leave no trace in its output.
    const std::vector<Case> cases = {
        {{"--tags", "html", "--lang", "it", "--lens", "--url", url, nikon}, html},
        {{"--bbcode", "--lang=it", "--tags=html", "--lens", "--url=" + url, nikon}, html},
        {{"--tags", "HTML", "--lang", "IT", "--url", url, "--lens", nikon}, html},
        {{"--tags=html", "--tags", "markdown", "--lang", "de", "--url", url, nikon}, markdown},
        {{"--lang", "es", "--tags", "bbcode", "--tags", "plain", "--lens", "--url", url, nikon}, plain},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        const ProcessResult r = RunTool(c.args);
        EXPECT_EQ(r.status, 0) << shown << r.err;
        EXPECT_EQ(r.out, c.out) << shown;
    }
    // --bbcode after another form chooses BBcode again.
    const ProcessResult bbcode = RunTool({"--tags", "markdown", "--bbcode", "--lang", "en", nikon});
    // A --bbcode that did nothing after --tags would leave the Markdown line here.
    EXPECT_EQ(Lines(bbcode.out).at(0),
              "[font=Trebuchet Ms][color=#666666][b]Image name:[/b] nikon-d70-lens.jpg[/color][/font]");
}

// With --lens the JSON object gains "lens" after the record, whose keys do
// not change; without it the object is as before.
TEST(Tool, JsonLensMemberOnlyWithTheOption) {
    TempDir dir;
    const std::string nikon = (kData / "lens" / "nikon-d70-lens.jpg").string();
    const std::string canon = (kData / "Canon_40D.jpg").string();
    const std::string missing = (dir.Path() / "missing.jpg").string();
    const ProcessResult with = RunTool({"--json", "--lens", nikon, canon, missing});
    const auto lines = Lines(with.out);
    ASSERT_EQ(lines.size(), 3U) << with.out;
    // One lens for each argument. The member is there even when it is empty, for a picture without
    // a lens name as well as for a missing file, so that a reader of the output can rely on the
    // same four keys.
    const std::vector<std::string> lenses = {"AF-S DX Zoom-Nikkor 18-70mm f/3.5-4.5G IF-ED", "", ""};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto value = ParseJson(lines[i]);
        ASSERT_TRUE(value.has_value()) << lines[i];
        EXPECT_EQ(Keys(*value), (std::vector<std::string>{"file", "caption", "record", "lens"}));
        EXPECT_EQ(value->at("lens").get<std::string>(), lenses[i]);
        std::vector<std::string> keys = Keys(value->at("record"));
        // The missing file's record has "Error" as a 35th key, which is cut off here so that one
        // comparison serves all three. If there were fewer than 34 keys, resize would add empty
        // strings and the comparison would still fail.
        keys.resize(kRecordKeys.size());
        EXPECT_EQ(keys, kRecordKeys);
    }
    // The option also adds the lens to the caption, whose French label is "Objectif"; the run
    // without it must not contain that word at all.
    EXPECT_NE(lines[0].find("- Objectif: AF-S DX Zoom-Nikkor"), std::string::npos) << lines[0];

    const ProcessResult without = RunTool({"--json", nikon});
    const auto value = ParseJson(Lines(without.out).at(0));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(Keys(*value), (std::vector<std::string>{"file", "caption", "record"}));
    EXPECT_EQ(without.out.find("Objectif"), std::string::npos);
}

TEST(Tool, LongExposureAndFractionalBias) {
    TempDir dir;
    const ProcessResult r = RunTool({dir.Write("long.jpg", LongExposureJpeg())});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              std::string("Nom de l'image: long.jpg\nAppareil: Canon EOS 20D - Vitesse:  4s ") + kAgrave +
                  " f:8 - 100 ISO - Focale: 18 mm. - Bias : -0.3\n");
}

TEST(Tool, BothByteOrdersGiveTheSameCaption) {
    TempDir dir;
    // The values are chosen to be rounded or reduced: 2/3 is shown as 0.7 and 4/1 as f:4.
    auto build = [](bool little) {
        return ExifBuilder(little)
            .Make("OLYMPUS")
            .Model("E-M5")
            .ExposureTime(1, 60)
            .FNumber(4, 1)
            .Iso(1600)
            .ExposureBias(2, 3)
            .Flash(1)
            .FocalLength(25, 1)
            .Jpeg();
    };
    // Both pictures bear the same name, since the name is part of the output and would otherwise
    // make the two differ. The first run has ended before its file is written over.
    const ProcessResult little = RunTool({dir.Write("p.jpg", build(true))});
    const ProcessResult big = RunTool({dir.Write("p.jpg", build(false))});
    EXPECT_EQ(little.out,
              std::string("Nom de l'image: p.jpg\nAppareil: E-M5 (OLYMPUS) - Vitesse:  1/60e ") + kAgrave +
                  " f:4 - 1600 ISO - Focale: 25 mm. - Bias : 0.7 - Flash : Yes\n");
    EXPECT_EQ(big.out, little.out);
}

// Real pictures; the values agree with what exiftool reads from them.

struct PictureCase {
    // Used twice: as the name of the fixture to read and as the name expected in the caption's
    // first line.
    const char* file;
    // The whole second line of the caption, without its line feed.
    const char* settings;
};

class RealPictures : public ::testing::TestWithParam<PictureCase> {};

TEST_P(RealPictures, PlainCaption) {
    const ProcessResult r = RunTool({Data(GetParam().file)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string("Nom de l'image: ") + GetParam().file + "\n" + GetParam().settings + "\n");
}

// Each picture is a test of its own, Data/RealPictures.PlainCaption/0 to 3, and can be run alone
// with a filter.
INSTANTIATE_TEST_SUITE_P(
    Data,
    RealPictures,
    ::testing::Values(
        PictureCase{"Canon_40D.jpg",
                    "Appareil: Canon EOS 40D - Vitesse:  1/166e \xC3\xA0 f:7 - 100 ISO - Focale: 135 mm."},
        PictureCase{"Nikon_D70.jpg",
                    "Appareil: NIKON D70 (NIKON CORPORATION) - Vitesse:  1/200e \xC3\xA0 f:9 - 200 ISO - "
                    "Focale: 100 mm. - Bias : -1"},
        PictureCase{"Fujifilm_FinePix_E500.jpg",
                    "Appareil: FinePix E500 (FUJIFILM) - Vitesse:  1/79e \xC3\xA0 f:2.9 - "
                    "100 ISO - Focale: 4.7 mm."},
        PictureCase{"Olympus_C8080WZ.jpg",
                    "Appareil: C8080WZ (OLYMPUS CORPORATION) - Vitesse:  1/160e \xC3\xA0 f:2.8 - "
                    "50 ISO - Focale: 15.8 mm."}));

// Errors.

struct ErrorCase {
    const char* what;
    // Passed to the tool and expected unchanged at the start of the error line, a final slash
    // included.
    std::string path;
    // The text after "Error: ", without the line feed.
    std::string message;
};

TEST(Tool, ErrorsGoToStandardErrorWithTheFileName) {
    TempDir dir;
    fs::create_directory(dir.Path() / "folder");
    const std::string notes = dir.Write("notes.txt", "just some text, no picture\n");
    // The target gone.jpg is never made, so the link exists but leads nowhere, and it is reported
    // like a missing file.
    fs::create_symlink(dir.Path() / "gone.jpg", dir.Path() / "dangling.jpg");
    fs::create_directory_symlink(dir.Path() / "folder", dir.Path() / "link-to-folder");
    const std::vector<ErrorCase> cases = {
        {"missing file", (dir.Path() / "missing.jpg").string(), "File wasn't found"},
        {"empty path", "", "File wasn't found"},
        {"dangling link", (dir.Path() / "dangling.jpg").string(), "File wasn't found"},
        {"folder", (dir.Path() / "folder").string(), "Can't get folder info"},
        {"folder with slash", (dir.Path() / "folder").string() + "/", "Can't get folder info"},
        {"link to a folder", (dir.Path() / "link-to-folder").string(), "Can't get folder info"},
        {"not a picture", notes, "File does not contain EXIF info"},
        {"TIFF without EXIF", Data("Arbitro.tiff"), "File does not contain EXIF info"},
        {"JPEG without EXIF pointer",
         dir.Write("noexif.jpg", ExifBuilder(true).Make("Canon").Model("X").WithoutExifPointer().Jpeg()),
         "File does not contain EXIF info"},
    };
    for (const ErrorCase& c : cases) {
        // One run for each case, so that standard output must stay empty and the status belongs to
        // this one path.
        const ProcessResult r = RunTool({c.path});
        ASSERT_TRUE(r.exited) << c.what;
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        // Compared whole, so there is no second message. For the empty path the line begins with
        // ": Error: ".
        EXPECT_EQ(r.err, c.path + ": Error: " + c.message + "\n") << c.what;
    }
}

TEST(Tool, FileThatCannotBeOpenedIsAReadError) {
    // A socket exists and is no folder, but cannot be opened (even by root).
    TempDir dir;
    const std::string path = (dir.Path() / "socket.jpg").string();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // The braces zero the structure, so no stray bytes follow the path in sun_path.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a short array of fixed size, which a deep temporary folder can exceed. The
    // comparison is strict because the copy below takes size() + 1 bytes, the closing zero
    // included.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // It is bind that creates the file in the scratch folder; a socket without it would have no
    // name for the tool to open.
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const ProcessResult r = RunTool({path});
    ::close(fd);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, path + ": Error: Error reading EXIF info\n");
}

TEST(Tool, FileWithoutReadPermissionIsAReadError) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads any file; the socket test covers the unopenable file";
    TempDir dir;
    const std::string path = dir.Write("locked.jpg", CanonJpeg());
    // Removing a file takes rights on its folder and not on the file, so the scratch folder can
    // still be cleared with this file in it.
    fs::permissions(path, fs::perms::none);
    const ProcessResult r = RunTool({path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, path + ": Error: Error reading EXIF info\n");
}

TEST(Tool, ErrorAmongCaptionsKeepsTheOthers) {
    TempDir dir;
    const std::string canon = dir.Write("a.jpg", CanonJpeg());
    // A path only; nothing is written there.
    const std::string missing = (dir.Path() / "b.jpg").string();
    const std::string nikon = dir.Write("c.jpg", NikonJpeg());
    const ProcessResult r = RunTool({canon, missing, nikon});
    EXPECT_EQ(r.status, 1);
    // The file that failed leaves no gap: there is still exactly one blank line between the
    // captions before and after it, and its message is on standard error alone.
    EXPECT_EQ(r.out, "Nom de l'image: a.jpg\n" + kCanonPlain + "\n\nNom de l'image: c.jpg\n" + kNikonPlain + "\n");
    EXPECT_EQ(r.err, missing + ": Error: File wasn't found\n");
}

TEST(Tool, DoubleDashEndsTheOptions) {
    // "--bbcode" is a PATH here, so the run fails with status 1 for a missing file instead of
    // status 2 for having no file.
    const ProcessResult r = RunTool({"--", "--bbcode"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "--bbcode: Error: File wasn't found\n");
}

// Bad usage.

TEST(Tool, BadUsageExitsTwoWithOneUsageLine) {
    // None of the files named here has to exist, as bad usage ends the run before they are looked
    // at. Among the thread counts, 1025 is the first above the limit of 1024, and the row of nines
    // does not fit in 64 bits: it must be refused and not wrapped into some valid number. "-R"
    // shows that the short options keep their case, "--lens=yes" that an option without a value
    // takes none.
    const std::vector<std::vector<std::string>> cases = {
        {},                        // no file
        {"--bbcode"},              // options but no file
        {"--json", "--url", "x"},  // "x" is the base address, so no file
        {"--frob", "a.jpg"},       // unknown option
        {"-b", "a.jpg"},
        {"a.jpg", "--url"},    // --url without its address
        {"-j", "0", "a.jpg"},  // no thread
        {"-j", "x", "a.jpg"},
        {"-j0", "a.jpg"},
        {"-j", "-1", "a.jpg"},
        {"-j", "2x", "a.jpg"},
        {"-j", "1025", "a.jpg"},
        {"-j", "99999999999999999999999", "a.jpg"},
        {"-j", "", "a.jpg"},
        {"a.jpg", "-j"},  // -j without its number
        {"-R", "a.jpg"},
        {"--tags", "xml", "a.jpg"},  // no such form
        {"--tags=", "a.jpg"},
        {"a.jpg", "--tags"},  // --tags without its form
        {"--lang", "fr_FR", "a.jpg"},
        {"--lang=", "a.jpg"},
        {"a.jpg", "--lang"},
        {"--lens=yes", "a.jpg"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        const ProcessResult r = RunTool(args);
        ASSERT_TRUE(r.exited) << shown;
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_EQ(r.out, "") << shown;
        const auto lines = Lines(r.err);
        ASSERT_EQ(lines.size(), 1u) << shown << "\n" << r.err;
        // A search and not a comparison, because the reason for the error can stand before the
        // usage on the same line. ASSERT_EQ on the line count has made sure that lines[0] exists.
        EXPECT_NE(lines[0].find(kUsage), std::string::npos) << shown << "\n" << r.err;
    }
}

TEST(Tool, VersionIsOneLine) {
    namespace v = velmora::version;
    std::string expected = "velmora-caption (" + std::string(v::PackageInfo) + ") " + std::to_string(v::MajorVersion) +
                           "." + std::to_string(v::MinorVersion) + "." + std::to_string(v::BugVersion);
    // The suffix is there only for a number other than zero: version parts 1, 2 and 3 with a
    // fourth of 4 give "1.2.3 beta4", and with a fourth of 0 just "1.2.3".
    if (v::NonReleaseVersion != 0) expected += " beta" + std::to_string(v::NonReleaseVersion);
    const ProcessResult r = RunTool({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected + "\n");
    EXPECT_EQ(r.err, "");
}

TEST(Tool, HelpStartsWithTheUsage) {
    const ProcessResult r = RunTool({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Lines(r.out).at(0), kUsage);
    // The blank in "-r " matters: the usage line has "[-r]", where a bracket follows, so this one
    // can only be found in the explanations below it.
    for (const char* option :
         {"--tags FORM", "--bbcode", "--lang LANG", "--lens", "--url BASE", "--json", "-r ", "-j N", "--version"}) {
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    }
}

// Output errors.

// The tool started by the shell with its standard output set up by
// `redirect` (a shell redirection, or more shell commands before the exec).
ProcessResult RunToolWithOutput(const std::string& redirect,
                                const std::vector<std::string>& args,
                                const std::vector<EnvChange>& env = {}) {
    // With sh -c the argument after the script becomes $0 and the rest "$@", so the tool's path
    // and the file names are never parsed as shell text, whatever they contain. exec puts the tool
    // in the shell's place, so the exit status or signal that RunProcess reports is the tool's
    // own.
    std::vector<std::string> shellArgs = {"-c", redirect + " exec \"$0\" \"$@\"", kTool};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    return RunProcess("/bin/sh", shellArgs, env);
}

// A write that fails is told on standard error and ends the run with status
// 1, as cat does: a full device, a closed standard output.
TEST(Tool, WriteErrorsGiveAMessageAndStatusOne) {
    TempDir dir;
    const std::string canon = dir.Write("a.jpg", CanonJpeg());
    struct Case {
        const char* what;
        std::string redirect;
        std::vector<std::string> args;
        std::string error;
    };
    // Writing to /dev/full fails with "No space left on device", and ">&-" starts the tool with
    // descriptor 1 closed. The rows cover each kind of output, as --help and --version must notice
    // a failed write too.
    const std::vector<Case> cases = {
        {"full device", ">/dev/full", {canon}, "No space left on device"},
        {"full device, JSON", ">/dev/full", {"--json", canon}, "No space left on device"},
        {"full device, BBcode", ">/dev/full", {"--bbcode", canon, canon}, "No space left on device"},
        {"full device, help", ">/dev/full", {"--help"}, "No space left on device"},
        {"full device, version", ">/dev/full", {"--version"}, "No space left on device"},
        {"closed output", ">&-", {canon}, "Bad file descriptor"},
        {"closed output, JSON", ">&-", {"--json", canon}, "Bad file descriptor"},
        {"closed output, version", ">&-", {"--version"}, "Bad file descriptor"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = RunToolWithOutput(c.redirect, c.args);
        ASSERT_TRUE(r.exited) << c.what;
        EXPECT_EQ(r.status, 1) << c.what;
        // The comparison is with exactly one message. The BBcode row names two pictures, so a run
        // that went on after the first failure and complained again would not pass.
        EXPECT_EQ(r.err, "velmora-caption: write error: " + c.error + "\n") << c.what;
    }
    // A file that gives no caption writes nothing: nothing fails.
    const ProcessResult none = RunToolWithOutput(">&-", {(dir.Path() / "missing.jpg").string()});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, (dir.Path() / "missing.jpg").string() + ": Error: File wasn't found\n");
}

// The disk fills up part way through a long --json run (here a limit on the
// size of files the tool may write): the lines written before stay, the run
// stops, says so and exits with status 1.
TEST(Tool, OutputCutShortPartWaySaysSo) {
    TempDir dir;
    const std::string canon = dir.Write("a.jpg", CanonJpeg());
    const std::string out = (dir.Path() / "out.json").string();
    const std::vector<std::string> files(200, canon);
    std::vector<std::string> args = {"--json"};
    args.insert(args.end(), files.begin(), files.end());
    // 16 blocks of 512 bytes: far less than 200 records.
    const ProcessResult r = RunToolWithOutput("trap '' XFSZ; ulimit -f 16; exec >\"$OUT\";", args, {{"OUT", out}});
    // The shell ignores SIGXFSZ, and an ignored signal stays ignored across exec. The write beyond
    // the limit of 16 * 512 = 8,192 bytes therefore returns an error that the tool can report;
    // otherwise the signal would end it and exited would be false. The output path travels in the
    // variable OUT, so it needs no quoting in the script.
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "velmora-caption: write error: File too large\n");
    std::ifstream in(out, std::ios::binary);
    // The extra parentheses around the first argument keep the line from being parsed as the
    // declaration of a function.
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto lines = Lines(written);
    // More than one line means that the first was written to its end, and so can be parsed below.
    ASSERT_GT(lines.size(), 1U);
    EXPECT_TRUE(ParseJson(lines[0]).has_value()) << lines[0];
    // All 200 arguments are the same picture, so a full run would have written 200 lines as long
    // as the first.
    EXPECT_LT(written.size(), files.size() * lines[0].size());
}

// Control characters in values.

// A camera's name or a file's name that holds a line break cannot forge a
// line of the plain output: each control character inside a value shows as
// a space there. The caption itself (the JSON's) keeps the bytes.
TEST(Tool, PlainOutputShowsControlCharactersInValuesAsSpaces) {
    TempDir dir;
    // Beside the line feed, which would start a false caption line, this holds a carriage return,
    // the bytes 01 and 7F, and C2 85, a control character (U+0085) that takes two bytes in UTF-8.
    const std::string model = "EOS\nNom de l'image: forged.jpg\r\x01\x7F\xC2\x85x";
    const std::string file = dir.Write("shot\n2.jpg",
                                       ExifBuilder(true)
                                           .Make("Ca\tnon")
                                           .Model(model)
                                           .ExposureTime(1, 250)
                                           .FNumber(8, 1)
                                           .Iso(100)
                                           .FocalLength(50, 1)
                                           .Jpeg());
    const std::string settings = std::string(" - Vitesse:  1/250e ") + kAgrave + " f:8 - 100 ISO - Focale: 50 mm.";
    const ProcessResult plain = RunTool({file});
    EXPECT_EQ(plain.status, 0) << plain.err;
    // Four spaces stand between "forged.jpg" and "x", one each for the carriage return, 01, 7F and
    // the pair C2 85: a character is replaced as a whole, not byte by byte. The line break in the
    // file's name and the tab in the maker's are replaced too.
    EXPECT_EQ(plain.out,
              "Nom de l'image: shot 2.jpg\nAppareil: EOS Nom de l'image: forged.jpg    x (Ca non)" + settings + "\n");

    // The base address comes from the command line, but a line break in it is shown as a space
    // like one in a value.
    const ProcessResult bbcode = RunTool({"--bbcode", "--url", "http://h/\np/", file});
    EXPECT_EQ(bbcode.status, 0) << bbcode.err;
    const auto lines = Lines(bbcode.out);
    ASSERT_EQ(lines.size(), 3U) << bbcode.out;
    EXPECT_EQ(lines[0], "[img]http://h/ p/shot 2.jpg[/img]");

    const ProcessResult json = RunTool({"--json", file});
    EXPECT_EQ(json.status, 0) << json.err;
    auto value = ParseJson(Lines(json.out).at(0));
    ASSERT_TRUE(value.has_value()) << json.out;
    // Here the line feeds and the tab are still in place. The carriage return before "Appareil" is
    // not from a value: it is the caption's own separator between its lines. In the JSON text
    // these characters are escaped, so the object still takes one line.
    EXPECT_EQ(value->at("caption").get<std::string>(),
              "Nom de l'image: shot\n2.jpg\rAppareil: " + model + " (Ca\tnon)" + settings);
}

// A line of any length is written as it is made: a record whose text is
// 16 MiB of control characters (96 MiB once escaped) takes the --json run no
// more memory than the plain run of the same file, which does not show it.
TEST(Tool, JsonOfHugeTextsIsWrittenAsItIsMade) {
    TempDir dir;
    const std::string file = dir.Write(
        "huge.tif", ExifBuilder(true).Make("Canon").Model("X").Software(std::string(16 << 20, '\x01')).Tiff());
    // The output goes to /dev/null in both runs, so that the test does not collect the 96 MiB
    // itself.
    const ProcessResult plain = RunToolWithOutput(">/dev/null", {file});
    const ProcessResult json = RunToolWithOutput(">/dev/null", {"--json", file});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(json.status, 0) << json.err;
    // Without this, a peak of 0 for both runs would pass the comparison below and prove nothing.
    ASSERT_GT(plain.maxRssKiB, 0);
    // The allowance is 8 MiB, half of the text before escaping, so a single further copy of the
    // text held in memory is already too much, and the escaped line far more so.
    EXPECT_LT(json.maxRssKiB, plain.maxRssKiB + 8 * 1024) << "peak memory in KiB; plain: " << plain.maxRssKiB;
}

// JSON.

TEST(Tool, JsonOneObjectPerFileInArgumentOrder) {
    TempDir dir;
    const std::string canon = dir.Write("IMG_0042.JPG", CanonJpeg());
    const std::string missing = (dir.Path() / "missing.jpg").string();
    const std::string folder = dir.Path().string();
    const std::string nikon = dir.Write("DSCN0001.JPG", NikonJpeg());
    // The two failures stand between two good pictures, to show that they keep their places in the
    // output and do not stop the run.
    const ProcessResult r = RunTool({"--json", canon, missing, folder, nikon});
    EXPECT_EQ(r.status, 1);
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 4u) << r.out;
    std::vector<Json> objects;
    for (const std::string& line : lines) {
        std::string error;
        auto value = ParseJson(line, &error);
        ASSERT_TRUE(value.has_value()) << error << "\n" << line;
        ASSERT_TRUE(value->is_object()) << line;
        // Checked on the raw line, as it left the tool, and not on the parsed value.
        EXPECT_TRUE(velmora::metadata::IsValidUtf8(line)) << line;
        EXPECT_EQ(line.find('\r'), std::string::npos) << "carriage return left raw";
        EXPECT_EQ(Keys(*value), (std::vector<std::string>{"file", "caption", "record"})) << line;
        objects.push_back(std::move(*value));
    }

    const Json& first = objects[0];
    EXPECT_EQ(first.at("file").get<std::string>(), canon);
    EXPECT_EQ(first.at("caption").get<std::string>(), "Nom de l'image: IMG_0042.JPG\r" + kCanonPlain);
    const Json& record = first.at("record");
    EXPECT_EQ(Keys(record), kRecordKeys);
    EXPECT_EQ(record.at("Model").get<std::string>(), "Canon EOS 20D");
    EXPECT_EQ(record.at("Manufacturer").get<std::string>(), "Canon");
    // An exact comparison of doubles: the number printed has to read back as the very double that
    // 0.004 is in this source.
    EXPECT_EQ(record.at("Shutter Speed").get<double>(), 0.004);
    EXPECT_EQ(record.at("Aperture").get<double>(), 5.6);
    EXPECT_EQ(record.at("Focal Length").get<double>(), 50.0);
    EXPECT_EQ(record.at("ISO Rating").get<double>(), 200.0);
    EXPECT_EQ(record.at("Exposure Bias").get<double>(), 0.0);
    // The record tells of a flash that did not fire, while the caption leaves it out.
    EXPECT_EQ(record.at("Flash").get<std::string>(), "No");
    // Numbers in their shortest round-trip form.
    EXPECT_NE(lines[0].find("\"Shutter Speed\": 0.004,"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("\"Aperture\": 5.6,"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("\"ISO Rating\": 200,"), std::string::npos) << lines[0];

    // Error records: the 34 keys of this file's read (none of the previous
    // file's values), then "Error".
    for (std::size_t i : {1u, 2u}) {
        // objects[1] belongs to the missing file and objects[2] to the folder, the order of the
        // arguments.
        const Json& failed = objects[i];
        const std::string message = i == 1 ? "File wasn't found" : "Can't get folder info";
        EXPECT_EQ(failed.at("file").get<std::string>(), i == 1 ? missing : folder);
        EXPECT_EQ(failed.at("caption").get<std::string>(), "Error: " + message);
        std::vector<std::string> keys = kRecordKeys;
        keys.push_back("Error");
        EXPECT_EQ(Keys(failed.at("record")), keys);
        EXPECT_EQ(failed.at("record").at("Error").get<std::string>(), message);
        // The Canon picture was read just before, so a record used again without being cleared
        // would show "Canon EOS 20D" here.
        EXPECT_EQ(failed.at("record").at("Model").get<std::string>(), "");
    }

    const Json& last = objects[3];
    EXPECT_EQ(last.at("caption").get<std::string>(), "Nom de l'image: DSCN0001.JPG\r" + kNikonPlain);
    EXPECT_EQ(last.at("record").at("Flash").get<std::string>(),
              "Yes, and return light detected");  // the record keeps its comma
    // 1/80 s as a decimal number.
    EXPECT_EQ(last.at("record").at("Shutter Speed").get<double>(), 0.0125);

    // Errors are also reported on standard error.
    EXPECT_EQ(r.err, missing + ": Error: File wasn't found\n" + folder + ": Error: Can't get folder info\n");
}

TEST(Tool, JsonCaptionInBBcodeWithUrl) {
    TempDir dir;
    const std::string nikon = dir.Write("DSCN0001.JPG", NikonJpeg());
    const ProcessResult r = RunTool({"--json", "--bbcode", "--url", "http://h/p/", nikon});
    EXPECT_EQ(r.status, 0);
    auto value = ParseJson(Lines(r.out).at(0));
    ASSERT_TRUE(value.has_value()) << r.out;
    // Three lines joined by carriage returns, the picture's address, the name and the settings,
    // with none after the last.
    EXPECT_EQ(value->at("caption").get<std::string>(),
              "[img]http://h/p/DSCN0001.JPG[/img]\r[font=Trebuchet Ms][color=#666666][b]Nom de l'image:[/b] "
              "DSCN0001.JPG[/color][/font]\r" +
                  kNikonBBcodeSettings);
}

TEST(Tool, JsonTextsEscapedAndConvertedToUnicode) {
    TempDir dir;
    // The literal is split after \x01 because a hexadecimal escape takes every hexadecimal digit
    // that follows, and the "c" of "ctl" would be read as part of it.
    const std::string model = std::string(
        "Q\"uote\\back\x01"
        "ctl\ttab/slash");
    // The name holds the single byte E9, é in Latin-1, which is not valid UTF-8 at this place. The
    // system of files has to accept such a name as it is.
    const std::string file = dir.Write("caf\xE9.jpg",
                                       ExifBuilder(false)
                                           .Make("Soci\xE9t\xE9")  // Latin-1
                                           .Model(model)
                                           .ExposureTime(1, 100)
                                           .FNumber(4, 1)
                                           .Jpeg());
    const ProcessResult r = RunTool({"--json", file});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_TRUE(velmora::metadata::IsValidUtf8(lines[0]));
    EXPECT_NE(lines[0].find(R"("Model": "Q\"uote\\back\u0001ctl\ttab/slash")"), std::string::npos) << lines[0];
    std::string error;
    auto value = ParseJson(lines[0], &error);
    ASSERT_TRUE(value.has_value()) << error << "\n" << lines[0];
    // The same name with é as the UTF-8 bytes C3 A9. The JSON gives the converted name, not the
    // bytes on the disk.
    const std::string utf8Name = (dir.Path() / "caf\xC3\xA9.jpg").string();
    EXPECT_EQ(value->at("file").get<std::string>(), utf8Name);
    EXPECT_EQ(value->at("record").at("Model").get<std::string>(), model);
    EXPECT_EQ(value->at("record").at("Manufacturer").get<std::string>(), "Soci\xC3\xA9t\xC3\xA9");
    // The picture has neither ISO nor focal length: the first is shown as "<inconnu>", the second
    // leaves its place before "mm." empty.
    EXPECT_EQ(value->at("caption").get<std::string>(),
              "Nom de l'image: caf\xC3\xA9.jpg\rAppareil: " + model + " (Soci\xC3\xA9t\xC3\xA9) - Vitesse:  1/100e " +
                  kAgrave + " f:4 - <inconnu> ISO - Focale:  mm.");
}

TEST(Tool, JsonNonFiniteNumbersAreNullAndTheCaptionTreatsThemAsMissing) {
    // 2^-2000000000 s and 1.4142^2000000000 overflow: "Shutter Speed" and
    // "Aperture" are infinite.
    TempDir dir;
    // The entries for exposure time and f-number are left out, so the record has to work both out
    // from the APEX values. The time is 2 to the power of minus the value, here 2^2000000000,
    // while the largest double is just under 2^1024.
    const std::string file = dir.Write("inf.jpg",
                                       ExifBuilder(true)
                                           .Make("Canon")
                                           .Model("Canon EOS 20D")
                                           .ShutterSpeedValue(-2000000000, 1)
                                           .ApertureValue(2000000000, 1)
                                           .Iso(100)
                                           .FocalLength(35, 1)
                                           .Jpeg());
    const ProcessResult r = RunTool({"--json", file});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    std::string error;
    auto value = ParseJson(lines[0], &error);
    ASSERT_TRUE(value.has_value()) << error << "\n" << lines[0];
    const Json& record = value->at("record");
    // JSON has no way to write infinity, so the member stays in its place with null.
    EXPECT_TRUE(record.at("Shutter Speed").is_null()) << lines[0];
    EXPECT_TRUE(record.at("Aperture").is_null()) << lines[0];
    // The unknown time is shown as "<inconnu>", while the unknown aperture leaves nothing after
    // "f:".
    EXPECT_EQ(value->at("caption").get<std::string>(),
              std::string("Nom de l'image: inf.jpg\rAppareil: Canon EOS 20D - Vitesse:  <inconnu> ") + kAgrave +
                  " f: - 100 ISO - Focale: 35 mm.");
}

TEST(Tool, JsonOfRealPicturesIsWellFormed) {
    std::vector<std::string> args = {"--json"};
    // Takes the folder itself and not the folders in it, so the pictures under lens/ are left out
    // of the count below.
    for (const auto& entry : fs::directory_iterator(kData)) {
        const auto ext = entry.path().extension();
        if (ext == ".jpg" || ext == ".tiff") args.push_back(entry.path().string());
    }
    // Ten pictures and "--json" in front. A picture added to the folder must be counted here and
    // in RealPicturesGiveTheirGoldenRecords.
    ASSERT_EQ(args.size(), 11U);  // the ten pictures
    const ProcessResult r = RunTool(args);
    // Only a normal end is asked for, not status 0, because Arbitro.tiff holds no EXIF data and
    // makes the status 1.
    ASSERT_TRUE(r.exited);
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), args.size() - 1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string error;
        auto value = ParseJson(lines[i], &error);
        ASSERT_TRUE(value.has_value()) << error << "\n" << lines[i];
        // The iterator gives the names in no fixed order, so each is compared with the argument it
        // came from; + 1 skips "--json".
        EXPECT_EQ(value->at("file").get<std::string>(), args[i + 1]);
        const Json& record = value->at("record");
        std::vector<std::string> keys = Keys(record);
        ASSERT_GE(keys.size(), kRecordKeys.size()) << lines[i];
        // Drops the "Error" key that the record of a failed picture has after the 34.
        keys.resize(kRecordKeys.size());
        EXPECT_EQ(keys, kRecordKeys);
    }
}

// The golden records: tests/fixtures/NAME.json holds what the tool printed
// for NAME in that folder when scripts/golden-records.sh last wrote it
// (values checked against exiftool's reading of the same files when they
// were first written). A change to any record, caption or message shows
// here, and as a diff of the file once the script has written it again.
TEST(Tool, RealPicturesGiveTheirGoldenRecords) {
    std::size_t checked = 0;
    for (const auto& entry : fs::directory_iterator(kData)) {
        if (entry.path().extension() != ".json") continue;
        // stem() removes the last extension only: "Canon_40D.jpg.json" gives "Canon_40D.jpg", the
        // picture's name.
        const std::string picture = entry.path().stem().string();
        SCOPED_TRACE(picture);
        // Run inside the fixture folder with the bare name, so that "file" in the output, and with
        // it the golden text, does not depend on where the folder lies.
        const ProcessResult r = RunProcess(kTool, {"--json", picture}, {}, kData);
        ASSERT_TRUE(r.exited);
        // Arbitro.tiff has no EXIF data: its golden record is that of an error.
        EXPECT_EQ(r.status, picture == "Arbitro.tiff" ? 1 : 0);
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(r.out, golden);
        ++checked;
    }
    // Without the count, a folder with no .json file in it would pass with nothing compared.
    EXPECT_EQ(checked, 10U);  // one for each picture of the folder
}

// Folders and threads.

// A file's path in a folder, as the tool joins it.
std::string In(const fs::path& folder, const std::string& relative) { return (folder / relative).string(); }

// With -r a folder gives the output of its files listed in their walk's
// order; a PATH that is a file is read as without -r. (The walk's own rules
// have their table in FileWalkTest.)
TEST(Tool, RecursiveFolderGivesTheOutputOfItsFilesListed) {
    TempDir dir;
    const fs::path root = dir.Path() / "shots";
    fs::create_directories(root / "2024" / "May");
    dir.Write("shots/b.jpg", NikonJpeg());
    // Must not appear in the walk's output; it is missing from the list below for that reason.
    dir.Write("shots/._b.jpg", "AppleDouble companion");
    dir.Write("shots/2024/May/a.jpg", CanonJpeg());
    dir.Write("shots/2024/notes.txt", "not a picture");
    dir.Write("shots/2024/long.jpg", LongExposureJpeg());
    // The target is resolved from the link's own folder, so "../b.jpg" in 2024 is shots/b.jpg. A
    // link to a file is read and shown under the link's name.
    fs::create_symlink("../b.jpg", root / "2024" / "b-link.jpg");
    // A link to a folder met during the walk is not entered. If it were, June/a.jpg would come
    // first, ahead of May/a.jpg.
    fs::create_directory_symlink("May", root / "2024" / "June");
    // In the order of the bytes of the names: "2024" before "b.jpg", and "May" before "b-link.jpg"
    // because capitals come first. b.jpg stands twice, once from the walk and once as the second
    // PATH of the command.
    const std::vector<std::string> listed = {In(root, "2024/May/a.jpg"),
                                             In(root, "2024/b-link.jpg"),
                                             In(root, "2024/long.jpg"),
                                             In(root, "2024/notes.txt"),
                                             In(root, "b.jpg"),
                                             In(root, "b.jpg")};
    for (const std::vector<std::string>& options : {std::vector<std::string>{},
                                                    std::vector<std::string>{"--bbcode", "--url", "http://h/"},
                                                    std::vector<std::string>{"--json"}}) {
        std::vector<std::string> walked = options;
        walked.insert(walked.end(), {"-r", root.string(), In(root, "b.jpg")});
        std::vector<std::string> named = options;
        named.insert(named.end(), listed.begin(), listed.end());
        const ProcessResult fromWalk = RunTool(walked);
        // Naming the files in the expected order gives the expected output for every set of
        // options, with no text of it written out here.
        const ProcessResult fromList = RunTool(named);
        ASSERT_TRUE(fromWalk.exited);
        EXPECT_EQ(fromWalk.status, 1);  // notes.txt
        EXPECT_EQ(fromWalk.status, fromList.status);
        EXPECT_EQ(fromWalk.out, fromList.out);
        EXPECT_EQ(fromWalk.err, fromList.err);
        EXPECT_EQ(fromWalk.err, In(root, "2024/notes.txt") + ": Error: File does not contain EXIF info\n");
    }
    // Without -r the folder stays an error line.
    const ProcessResult flat = RunTool({root.string()});
    EXPECT_EQ(flat.status, 1);
    EXPECT_EQ(flat.err, root.string() + ": Error: Can't get folder info\n");
}

// The output of a run, its errors and its exit status, whatever the number
// of threads.
void ExpectTheSameWithThreads(const std::vector<std::string>& args, const std::string& what) {
    // One thread gives the reference. The options are put in front, so args may begin with options
    // of its own.
    std::vector<std::string> one = {"-j", "1"};
    one.insert(one.end(), args.begin(), args.end());
    const ProcessResult serial = RunTool(one);
    ASSERT_TRUE(serial.exited) << what;
    for (const char* threads : {"2", "8", "64"}) {
        std::vector<std::string> many = {"-j", threads};
        many.insert(many.end(), args.begin(), args.end());
        const ProcessResult pooled = RunTool(many);
        ASSERT_TRUE(pooled.exited) << what << ", -j " << threads;
        EXPECT_EQ(pooled.status, serial.status) << what << ", -j " << threads;
        // Compares inside EXPECT_TRUE because EXPECT_EQ would print both texts in full, and these
        // can hold a thousand records.
        EXPECT_TRUE(pooled.out == serial.out) << what << ", -j " << threads << ": standard output differs";
        EXPECT_TRUE(pooled.err == serial.err) << what << ", -j " << threads << ": standard error differs";
    }
}

TEST(Tool, ThreadsGiveTheOutputOfOneOverTheFixtures) {
    std::vector<std::string> files;
    // Takes every entry, not the pictures alone: the golden records, the licence and the lens
    // folder add error lines between the captions, and those must keep their order too.
    for (const auto& entry : fs::directory_iterator(kData)) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 20U);  // the pictures, their records and their licence
    for (const std::vector<std::string>& options : {std::vector<std::string>{},
                                                    std::vector<std::string>{"--bbcode", "--url", "http://h/"},
                                                    std::vector<std::string>{"--json"}}) {
        std::vector<std::string> args = options;
        args.insert(args.end(), files.begin(), files.end());
        // The number of options, 0, 3 or 1, tells in a failure's message which of the three sets
        // was in use.
        ExpectTheSameWithThreads(args, "the fixtures, options " + std::to_string(options.size()));
        args = options;
        args.insert(args.end(), {"-r", kData.string()});
        ExpectTheSameWithThreads(args, "the fixtures' folder, options " + std::to_string(options.size()));
    }
}

// A thousand files: pictures of many cameras, damaged ones, files that are
// no picture, a dangling link, a record too long to be made ahead, in two
// folders.
TEST(Tool, ThreadsGiveTheOutputOfOneOverAThousandFiles) {
    TempDir dir;
    const fs::path root = dir.Path() / "many";
    fs::create_directories(root / "sub");
    // A fixed seed, and the generator's numbers are used directly with %, so the same files are
    // damaged in the same way on every run.
    std::mt19937 random(11);
    std::vector<std::string> files;
    for (int i = 0; i < 1000; ++i) {
        // Every seventh file goes into sub, 143 in all. Adding 100000 gives all numbers six
        // digits, so that sorting by bytes is sorting by number.
        const std::string name = (i % 7 == 0 ? "sub/" : "") + std::to_string(100000 + i) + ".jpg";
        std::string bytes = ExifBuilder(i % 2 == 0)
                                .Make("Maker " + std::to_string(i % 13))
                                .Model("Camera " + std::to_string(i))
                                .ExposureTime(1, static_cast<std::uint32_t>(i + 1))
                                .FNumber(static_cast<std::uint32_t>(10 + i % 50), 10)
                                .Iso(static_cast<std::uint16_t>(100 * (1 + i % 32)))
                                .ExposureBias(i % 5 - 2, 3)
                                .Flash(static_cast<std::uint16_t>(i % 2))
                                .FocalLength(static_cast<std::uint32_t>(10 + i), 1)
                                .Jpeg();
        // Cuts a hundred of the files, numbers 3, 13, 23 and so on, to a length from 0 to one byte
        // less than the whole.
        if (i % 10 == 3) bytes.resize(random() % bytes.size());  // damaged
        if (i % 10 == 5) bytes = "no picture " + std::to_string(i);
        if (i == 500) {
            bytes = ExifBuilder(true).Make("Canon").Model("X").Software(std::string(300000, 'S')).Jpeg();
        }
        // 500 and 600 end in 0, so neither is among the damaged files or those that are no
        // picture. For 600 the bytes made above are not used; a link that leads nowhere takes the
        // place of the file.
        if (i == 600) {
            fs::create_symlink("gone.jpg", root / name);
        } else {
            dir.Write("many/" + name, bytes);
        }
        files.push_back(In(root, name));
    }
    // Brings the list into the walk's order, with sub after the names that begin with a digit.
    std::sort(files.begin(), files.end());
    for (const std::vector<std::string>& options : {std::vector<std::string>{},
                                                    std::vector<std::string>{"--bbcode", "--url", "http://h/"},
                                                    std::vector<std::string>{"--json"}}) {
        std::vector<std::string> args = options;
        args.insert(args.end(), {"-r", root.string()});
        ExpectTheSameWithThreads(args, "the folder, options " + std::to_string(options.size()));
        args = options;
        args.insert(args.end(), files.begin(), files.end());
        ExpectTheSameWithThreads(args, "the files listed, options " + std::to_string(options.size()));
    }
    const ProcessResult json = RunTool({"--json", "-r", root.string()});
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(Lines(json.out).size(), 1000U);
    // A hundred files that are no picture and one link that leads nowhere are sure to fail. How
    // many of the damaged ones still give a caption is left open, hence "at least".
    EXPECT_GE(Lines(json.err).size(), 100U + 1U) << "the files that are no picture and the dangling link, at least";
}

// A write that fails part way stops every thread's run at the same file.
TEST(Tool, OutputCutShortIsTheSameWhateverTheThreads) {
    TempDir dir;
    const std::string canon = dir.Write("a.jpg", CanonJpeg());
    const std::string missing = (dir.Path() / "missing.jpg").string();
    std::vector<std::string> files;
    // Every third file is missing, so standard error receives lines as well up to the point where
    // the output fails, and a run that read ahead could be caught reporting too many.
    for (int i = 0; i < 300; ++i) files.push_back(i % 3 == 0 ? missing : canon);
    std::optional<std::string> first;
    for (const char* threads : {"1", "8"}) {
        // An output file for each run, so that the second does not write over the first.
        const std::string out = (dir.Path() / (std::string("out-") + threads)).string();
        std::vector<std::string> args = {"--json", "-j", threads};
        args.insert(args.end(), files.begin(), files.end());
        const ProcessResult r = RunToolWithOutput("trap '' XFSZ; ulimit -f 16; exec >\"$OUT\";", args, {{"OUT", out}});
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.status, 1);
        // A search, because the messages of the missing files come before it.
        EXPECT_NE(r.err.find("velmora-caption: write error: File too large\n"), std::string::npos) << r.err;
        std::ifstream in(out, std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Joins both outputs into one text, so that one comparison covers them. The first round
        // keeps the text of -j 1 and the second is compared with it.
        const std::string both = r.err + "\n--\n" + written;
        if (!first) {
            first = both;
        } else {
            EXPECT_TRUE(both == *first) << "-j " << threads << " wrote otherwise than -j 1";
        }
    }
}

// The caption never follows the user's number settings.

class FrenchLocale : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, as building a locale is costly to repeat; the
    // result is kept in the static members.
    static void SetUpTestSuite() {
        // Build fr_FR.UTF-8 into a private folder from the system's locale
        // sources, so that the test does not depend on the locales that
        // the machine has generated.
        locales_ = new TempDir();
        // The folder must bear the locale's own name, since the C library looks for that name
        // under LOCPATH.
        const fs::path target = locales_->Path() / "fr_FR.UTF-8";
        try {
            // The target contains a slash, so localedef writes a folder there instead of adding to
            // the system's archive. Its exit status is not looked at; whether the folder exists
            // decides.
            RunProcess("localedef", {"-i", "fr_FR", "-f", "UTF-8", target.string()});
        } catch (const std::exception&) {
            // No localedef: the variables are still set.
        }
        built_ = fs::exists(target);
    }
    static void TearDownTestSuite() {
        delete locales_;
        locales_ = nullptr;
    }
    // LC_ALL outranks the other locale variables, so the surroundings of the test cannot undo the
    // choice. LOCPATH is added only when there is a built locale to find.
    static std::vector<EnvChange> French() {
        std::vector<EnvChange> env = {
            {"LC_ALL", "fr_FR.UTF-8"}, {"LC_NUMERIC", "fr_FR.UTF-8"}, {"LANG", "fr_FR.UTF-8"}};
        if (built_) env.push_back({"LOCPATH", locales_->Path().string()});
        return env;
    }
    // A pointer, so that the folder lives exactly from the suite's set-up to its tear-down, which
    // deletes it.
    static inline TempDir* locales_ = nullptr;
    static inline bool built_ = false;
};

TEST_F(FrenchLocale, CaptionsAndJsonUnchanged) {
    // No skip here: the comparison of the two environments is still made, though it proves less
    // when the system has no French locale to load.
    if (!built_) {
        std::fprintf(stderr,
                     "note: fr_FR.UTF-8 could not be built (no localedef or no locale sources); "
                     "the variables are set all the same\n");
    } else {
        // The environment really is French for a program that follows it.
        const ProcessResult printf = RunProcess("printf", {"%.1f", "1.5"}, French());
        EXPECT_EQ(printf.out, "1,5");
    }
    TempDir dir;
    const std::vector<std::string> files = {dir.Write("a.jpg", CanonJpeg()),
                                            dir.Write("b.jpg", NikonJpeg()),
                                            dir.Write("c.jpg", LongExposureJpeg()),
                                            Data("Fujifilm_FinePix_E500.jpg"),
                                            Data("Olympus_C8080WZ.jpg")};
    // Sets the C locale outright, so that the reference does not take on the locale of whoever
    // runs the tests.
    const std::vector<EnvChange> c = {{"LC_ALL", "C"}, {"LC_NUMERIC", "C"}, {"LANG", "C"}};
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"--bbcode"}, std::vector<std::string>{"--json"}}) {
        std::vector<std::string> args = options;
        args.insert(args.end(), files.begin(), files.end());
        const ProcessResult french = RunTool(args, French());
        const ProcessResult plain = RunTool(args, c);
        EXPECT_EQ(french.status, 0);
        EXPECT_EQ(french.out, plain.out);
        EXPECT_EQ(french.err, plain.err);
        if (options.empty()) {
            // A program that followed the locale would write "2,9" and "4,7" here. The texts are
            // checked as well as the equality, which two equally wrong outputs would pass.
            EXPECT_NE(french.out.find("f:2.9 - 100 ISO - Focale: 4.7 mm."), std::string::npos) << french.out;
            EXPECT_NE(french.out.find("f:5.6 - 200 ISO"), std::string::npos) << french.out;
        }
        if (!options.empty() && options[0] == "--json") {
            EXPECT_NE(french.out.find("\"Aperture\": 5.6,"), std::string::npos) << french.out;
        }
    }
}

// Damaged pictures: every file ends with a caption or a message, never a
// crash or a hang.

TEST(Tool, DamagedPicturesGiveACaptionOrAMessage) {
    TempDir dir;
    // Three built pictures, in both byte orders, and below three real ones, whose EXIF blocks hold
    // many more entries.
    std::vector<std::string> seeds = {CanonJpeg(), NikonJpeg(), LongExposureJpeg()};
    for (const char* name : {"Canon_40D.jpg", "Nikon_D70.jpg", "Fujifilm_FinePix_E500.jpg"}) {
        std::ifstream in(kData / name, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::mt19937 random(7);
    std::vector<std::string> args = {"--json"};
    for (int i = 0; i < 240; ++i) {
        std::string bytes = seeds[static_cast<std::size_t>(i) % seeds.size()];
        const std::size_t limit = std::min<std::size_t>(bytes.size(), 1024);  // the EXIF block is near the start
        // Positions run from 0 to limit - 1, so every one lies inside the picture, even one
        // shorter than 1,024 bytes.
        std::uniform_int_distribution<std::size_t> at(0, limit - 1);
        switch (i % 3) {
        case 0:  // truncated
            // Leaves at most 1,023 bytes, and possibly none.
            bytes.resize(at(random));
            break;
        case 1:  // bytes overwritten with random ones
            for (int k = 0; k < 8; ++k) bytes[at(random)] = static_cast<char>(random() & 0xFF);
            break;
        default:  // 32-bit offsets and counts made huge
            for (int k = 0; k < 4; ++k) {
                // Four bytes of FF read as 4294967295 in either byte order. The position need not
                // be a multiple of four, so two neighbouring values may each be hit in part; min
                // stops the loop at the end of a short file.
                const std::size_t p = at(random);
                for (std::size_t b = p; b < std::min(p + 4, bytes.size()); ++b) bytes[b] = '\xFF';
            }
        }
        args.push_back(dir.Write("damaged" + std::to_string(i) + ".jpg", bytes));
    }
    // All 240 files go through one process, so a crash on any of them shows at once, and what one
    // file leaves behind could disturb the next.
    const ProcessResult r = RunTool(args);
    ASSERT_TRUE(r.exited) << "ended by signal " << r.signal;
    // Status 2 would mean that the arguments themselves were refused.
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), args.size() - 1);
    std::size_t errors = 0;
    for (const std::string& line : lines) {
        auto value = ParseJson(line);
        ASSERT_TRUE(value.has_value()) << line;
        const std::string caption = value->at("caption").get<std::string>();
        const Json& record = value->at("record");
        // The record decides which caption is right: with "Error" the caption repeats its message,
        // without it the caption begins with the image's name, however few values were found.
        if (record.contains("Error")) {
            ++errors;
            EXPECT_EQ(caption, "Error: " + record.at("Error").get<std::string>());
        } else {
            EXPECT_EQ(caption.rfind("Nom de l'image: ", 0), 0u) << caption;
        }
    }
    // Each failed file has exactly one line on standard error, and one is enough to make the
    // status 1.
    EXPECT_EQ(Lines(r.err).size(), errors);
    EXPECT_EQ(r.status, errors > 0 ? 1 : 0);
}

}  // namespace
