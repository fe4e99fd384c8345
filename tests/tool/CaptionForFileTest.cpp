// CaptionForFile, the call that the desktop program makes: the reader and
// the composer together, on files written by the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ExifBuilder.h"
#include "Process.h"
#include "intake/CaptionComposer.h"
#include "metadata/ReadExif.h"
#include "metadata/FileRef.h"

namespace {

namespace fs = std::filesystem;
using velmora::intake::CaptionForFile;
using velmora::intake::CaptionForm;
using velmora::intake::CaptionOptions;
using velmora::metadata::FileRef;
using velmora::metadata::ReadError;
using velmora::testing::ExifBuilder;

// Gives each test its own folder, removed with its contents in TearDown, so fixed file names such
// as IMG_0042.JPG cannot clash between runs.
class CaptionForFileTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = velmora::testing::MakeTempFolder("velmora-cff-"); }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path Write(const std::string& name, const std::string& bytes) {
        // The stream is a temporary, closed at the end of this statement, so the bytes are written
        // out before the path is returned.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return dir_ / name;
    }
    fs::path dir_;
};

// Checks exact texts, so spacing counts, including the two spaces before 1/250e. The rationals
// come out as 56/10 = f:5.6 and 50/1 = 50 mm, while the flash value 0 adds nothing. Caption lines
// are separated by a lone carriage return.
TEST_F(CaptionForFileTest, ReadsAndComposes) {
    const FileRef file(Write("IMG_0042.JPG",
                             ExifBuilder(false)
                                 .Make("Canon")
                                 .Model("Canon EOS 20D")
                                 .ExposureTime(1, 250)
                                 .FNumber(56, 10)
                                 .Iso(200)
                                 .Flash(0)
                                 .FocalLength(50, 1)
                                 .Jpeg()));
    EXPECT_EQ(CaptionForFile(file, CaptionOptions{CaptionForm::Plain, false, {}}).text,
              "Nom de l'image: IMG_0042.JPG\r"
              "Appareil: Canon EOS 20D - Vitesse:  1/250e \xC3\xA0 f:5.6 - 200 ISO - Focale: 50 mm.");
    EXPECT_FALSE(CaptionForFile(file, CaptionOptions{CaptionForm::Plain, false, {}}).Failed());
    // With the flag true, an [img] line comes first, its address being the given prefix followed
    // directly by the file name; the prefix therefore brings its own slash.
    EXPECT_EQ(CaptionForFile(file, CaptionOptions{CaptionForm::BBcode, true, "http://h/"}).text,
              "[img]http://h/IMG_0042.JPG[/img]\r"
              "[font=Trebuchet Ms][color=#666666][b]Nom de l'image:[/b] IMG_0042.JPG[/color][/font]\r"
              "[font=Trebuchet Ms][color=#666666][b]Appareil:[/b] Canon EOS 20D - [b]Vitesse:[/b]  1/250e "
              "[b]\xC3\xA0[/b] f:5.6 - 200 ISO - [b]Focale:[/b] 50 mm.[/color][/font]");
}

TEST_F(CaptionForFileTest, NamesInAnyScriptReachTheReader) {
    // Greek, Japanese and accented Latin letters, in UTF-8: on Windows the
    // file is opened by its wide-character name.
    const std::string name = "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xE6\x97\xA5\xE6\x9C\xAC \xC3\xA9t\xC3\xA9.jpg";
    // Going through u8string marks the bytes as UTF-8; a path made from a plain string would be
    // read in the system's narrow encoding on Windows.
    const fs::path path = dir_ / fs::path(std::u8string(name.begin(), name.end()));
    std::ofstream(path, std::ios::binary) << ExifBuilder(false).Make("Canon").Model("Canon EOS 20D").Iso(200).Jpeg();
    const FileRef file(path);
    const std::string caption = CaptionForFile(file, CaptionOptions{CaptionForm::Plain, false, {}}).text;
    // The first line ends at the carriage return, and the name must come back as the same UTF-8
    // bytes.
    EXPECT_EQ(caption.substr(0, caption.find('\r')), "Nom de l'image: " + name);
    // This picture has no exposure time, aperture or focal length, so only the parts it does have
    // are looked for.
    EXPECT_NE(caption.find("Appareil: Canon EOS 20D - "), std::string::npos) << caption;
    EXPECT_NE(caption.find(" 200 ISO "), std::string::npos) << caption;
}

// The options ask for BBcode and an image line, yet a failed read must give the bare message,
// without markup or address.
TEST_F(CaptionForFileTest, ReaderErrorsBecomeErrorResults) {
    const CaptionOptions options{CaptionForm::BBcode, true, "http://h/"};
    // The expected text is also the failure message for the error check, which shows which kind of
    // case failed.
    const auto expect = [&options](const FileRef& file, ReadError error, const std::string& text) {
        const auto caption = CaptionForFile(file, options);
        EXPECT_EQ(caption.error, error) << text;
        EXPECT_EQ(caption.text, text);
    };
    // A FileRef made without a path must give the same error as a path where no file exists.
    expect(FileRef(), ReadError::FileNotFound, "Error: File wasn't found");
    expect(FileRef(dir_ / "missing.jpg"), ReadError::FileNotFound, "Error: File wasn't found");
    // The fixture's folder exists, so it must be told apart from a missing file.
    expect(FileRef(dir_), ReadError::Folder, "Error: Can't get folder info");
    // The .jpg name does not help: plain text content must be reported as having no EXIF.
    expect(FileRef(Write("notes.jpg", "no picture, just text")),
           ReadError::NoExif,
           "Error: File does not contain EXIF info");
    // A camera make alone is not enough: without the pointer to the EXIF directory, the result is
    // the same as for a file that is no picture.
    expect(FileRef(Write("p.jpg", ExifBuilder(true).Make("Canon").WithoutExifPointer().Jpeg())),
           ReadError::NoExif,
           "Error: File does not contain EXIF info");
}

}  // namespace
