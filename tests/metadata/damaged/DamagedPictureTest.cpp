// Two real pictures that broke other readers: one with tags of unexpected
// types (an ExifVersion stored as ASCII with 5 bytes, SRATIONAL APEX
// values), one whose large maker note has upset readers' memory handling.
// Each gives its full record; cut short anywhere, each still ends with a
// record or a message.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "HostileSupport.h"
#include "metadata/ReadExif.h"
#include "metadata/FileRef.h"
#include "metadata/Formatters.h"

namespace velmora::hostile {
namespace {

using namespace metadata;

// The damaged pictures lie with the other real pictures of the tests.
std::filesystem::path Damaged(const std::string& name) {
    const auto path = Fixtures() / name;
    EXPECT_TRUE(std::filesystem::exists(path)) << "missing test picture " << path;
    return path;
}

// Little-endian, base 30. ExifVersion and FlashpixVersion are ASCII with 5
// bytes, so their value fields hold offsets, which the 4-byte rule takes as
// they are.
Expected TypeErrorRecord() {
    return Success({
        {"Model", std::string("Canon PowerShot G9")},
        {"Manufacturer", std::string("Canon")},
        {"Software", std::string("GIMP 2.6.11")},
        {"Date Time", std::string("2011:08:25 15:09:41")},
        {"Date Time Original", std::string("2008:05:25 19:31:26")},
        {"Date Time Digitized", std::string("2008:05:25 19:31:26")},
        {"Horizontal Resolution", 350.0},
        {"Vertical Resolution", 350.0},
        {"Resolution Unit", std::string("Inch")},
        {"Orientation", std::string("Top left")},
        {"Width", 2560.0},
        {"Height", 1600.0},
        // ShutterSpeedValue 329/32 (SRATIONAL): 1/2^10.28125 = 0.000804
        {"Shutter Speed", Round5(1.0 / std::pow(2.0, 329.0 / 32.0))},
        // ApertureValue 4643856/1000000: 1.4142^4.643856 = 4.99987
        {"Aperture", Round3(std::pow(1.4142, 4.643856))},
        {"Metering Mode", std::string("Multi-segment")},
        {"Focal Length", 7.4},
        {"Flash", std::string()},
        {"ISO Rating", 80.0},
        {"Maximum Aperture", Round3(std::pow(1.4142, 95.0 / 32.0))},
        {"Horizontal CCD Resolution", 13745.704},
        {"Vertical CCD Resolution", 13698.63},
        {"CCD Resolution Unit", std::string("Inch")},
        {"Image Sensor Type", std::string("One chip color area sensor")},
        {"Compressed Bits Per Pixel", 5.0},
        {"Color Space", std::string("sRGB")},
        {"Version", 0.0},
        {"Flash Pix Version", 0.0},
    });
}

// Big-endian, base 12; a 32,408-byte maker note; no SensingMethod, so the
// EXIF walk reads every entry.
Expected MemoryErrorRecord() {
    return Success({
        {"Model", std::string("EX-M2")},
        {"Manufacturer", std::string("CASIO COMPUTER CO.,LTD.")},
        {"Software", std::string("1.01+R")},
        {"Date Time", std::string("2002:04:21 00:30:33")},
        {"Date Time Original", std::string("2002:04:21 00:30:33")},
        {"Date Time Digitized", std::string("2002:04:21 00:30:33")},
        {"Horizontal Resolution", 72.0},
        {"Vertical Resolution", 72.0},
        {"Resolution Unit", std::string("Inch")},
        {"Orientation", std::string("Top left")},
        {"Width", 1600.0},
        {"Height", 1200.0},
        {"Shutter Speed", 0.025},
        {"Aperture", 3.2},
        {"Exposure Program", std::string("Program normal")},
        {"Metering Mode", std::string("Multi-segment")},
        {"Focal Length", 7.5},
        {"Light Source", std::string()},
        {"Flash", std::string()},
        {"Maximum Aperture", Round3(std::pow(1.4142, 3.2))},
        {"Compressed Bits Per Pixel", 0.48},
        {"Color Space", std::string("sRGB")},
        {"Version", 0.0},
        {"Flash Pix Version", EXIFFlashVersion("0100")},
    });
}

TEST(DamagedPictureTest, TagsOfUnexpectedTypesGiveTheFullRecord) {
    const FileRef file(Damaged("33-type_error.jpg"));
    ExpectRecord(ReadExif(file), TypeErrorRecord());
}

TEST(DamagedPictureTest, LargeMakerNoteGivesTheFullRecord) {
    const FileRef file(Damaged("36-memory_error.jpg"));
    ExpectRecord(ReadExif(file), MemoryErrorRecord());
}

// Cut after every byte of the EXIF block and at steps through the rest.
TEST(DamagedPictureTest, CutShortAnywhereEndsWithARecordOrAMessage) {
    Scratch scratch;
    for (const char* name : {"33-type_error.jpg", "36-memory_error.jpg"}) {
        const std::string whole = ReadWhole(Damaged(name));
        ASSERT_GT(whole.size(), 70000U);
        std::size_t readOk = 0;
        for (std::size_t length = 0; length < whole.size(); length += (length < 3000 ? 1 : 4093)) {
            const auto path = scratch.Write("cut.jpg", std::string_view(whole).substr(0, length));
            const FileRef file(path);
            const ReadResult record = ReadExif(file);
            ASSERT_TRUE(EndsWithARecordOrAMessage(record, {ReadError::NoExif, ReadError::Reading})) << length;
            if (!record.Failed()) ++readOk;
        }
        // Once the directories are all there, the cut file reads.
        EXPECT_GT(readOk, 0U) << name;
    }
}

}  // namespace
}  // namespace velmora::hostile
