// CaptionForFile, the call that the desktop program makes: the reader and
// the composer together, on files written by the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ExifBuilder.h"
#include "Process.h"
#include "intake/CaptionComposer.h"
#include "metadata/ExifReader.h"
#include "metadata/FileRef.h"

namespace {

namespace fs = std::filesystem;
using velmora::intake::CaptionForFile;
using velmora::intake::CaptionForm;
using velmora::intake::CaptionOptions;
using velmora::metadata::FileRef;
using velmora::testing::ExifBuilder;

class CaptionForFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = velmora::testing::MakeTempFolder("velmora-cff-");
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return dir_ / name;
    }
    fs::path dir_;
};

TEST_F(CaptionForFileTest, ReadsAndComposes) {
    const FileRef file(Write("IMG_0042.JPG", ExifBuilder(false)
                                                 .Make("Canon")
                                                 .Model("Canon EOS 20D")
                                                 .ExposureTime(1, 250)
                                                 .FNumber(56, 10)
                                                 .Iso(200)
                                                 .Flash(0)
                                                 .FocalLength(50, 1)
                                                 .Jpeg()));
    EXPECT_EQ(CaptionForFile(&file, CaptionOptions{CaptionForm::Plain, false, {}}),
              "Nom de l'image: IMG_0042.JPG\r"
              "Appareil: Canon EOS 20D - Vitesse:  1/250e \xC3\xA0 f:5.6 - 200 ISO - Focale: 50 mm.");
    EXPECT_EQ(CaptionForFile(&file, CaptionOptions{CaptionForm::BBcode, true, "http://h/"}),
              "[img]http://h/IMG_0042.JPG[/img]\r"
              "[font=Trebuchet Ms][color=#666666][b]Nom de l'image:[/b] IMG_0042.JPG[/color][/font]\r"
              "[font=Trebuchet Ms][color=#666666][b]Appareil:[/b] Canon EOS 20D - [b]Vitesse:[/b]  1/250e "
              "[b]\xC3\xA0[/b] f:5.6 - 200 ISO - [b]Focale:[/b] 50 mm.[/color][/font]");
}

TEST_F(CaptionForFileTest, ReaderErrorsBecomeErrorResults) {
    const CaptionOptions options{CaptionForm::BBcode, true, "http://h/"};
    EXPECT_EQ(CaptionForFile(nullptr, options), "Error: File wasn't found");
    const FileRef folder(dir_);
    EXPECT_EQ(CaptionForFile(&folder, options), "Error: Can't get folder info");
    const FileRef text(Write("notes.jpg", "no picture, just text"));
    EXPECT_EQ(CaptionForFile(&text, options), "Error: File does not contain EXIF info");
    const FileRef noPointer(Write("p.jpg", ExifBuilder(true).Make("Canon").WithoutExifPointer().Jpeg()));
    EXPECT_EQ(CaptionForFile(&noPointer, options), "Error: File does not contain EXIF info");
}

}  // namespace
