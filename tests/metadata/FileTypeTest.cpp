/*
 * Checks the decoding of hex digits into bytes and the detection of a file's four-character type
 * code. Detection looks at the content first, then at the ending of the name, and last at the type
 * code in the Finder info of the companion. One table of contents, names and expected codes drives
 * a parameterized test, which runs each row on a file stream and on a memory stream. Further tests
 * cover the Finder fallback and, with a stream that throws, reads that fail part of the way. In
 * the detection tests that look at the stream afterwards, it must be back at position 0 with its
 * byte order unchanged.
 */
#include "metadata/FileType.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Bytes.h"
#include "ForkBuilder.h"
#include "ScratchFolder.h"
#include "metadata/BinaryStream.h"
#include "metadata/FileRef.h"

namespace velmora::metadata {
namespace {

using testing::BuildAppleDouble;
using testing::Bytes;
using testing::FinderInfoBytes;
using testing::ScratchFolder;

// Digits are taken in pairs from the left, in either case, and a last single digit makes a byte of
// its own: "ABC" gives AB 0C, not 0A BC. Bad digits never stop the decoding: "zz4d" gives 00 4D. A
// leading line break is not skipped as white space, so "\n4" gives 00.
TEST(HexToStringTest, Decoding) {
    struct Case {
        std::string hex;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"4D4D002A", Bytes({0x4D, 0x4D, 0x00, 0x2A})},
        {"49492a00", Bytes({0x49, 0x49, 0x2A, 0x00})},
        {"ABC", Bytes({0xAB, 0x0C})},
        {"F", Bytes({0x0F})},
        {"ff00Ff", Bytes({0xFF, 0x00, 0xFF})},
        {"0000000C6A5020200D0A870A", Bytes({0, 0, 0, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A})},
        // The value of the digits at the start of a pair; 0 when it has none.
        {"1G", Bytes({0x01})},
        {"G1", Bytes({0x00})},
        {"zz4d", Bytes({0x00, 0x4D})},
        {"\n4", Bytes({0x00})},
        {"3842494D", "8BIM"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HexToBytes(c.hex), c.bytes) << "hex '" << c.hex << "'";
    }
}

// Puts the bytes at the given offset behind a filler of 'x'. A total larger than the result adds
// filler at the end; a smaller one, such as the default 0, cuts nothing. Padded(80, "CT") is 82
// bytes long, with the mark in the last two.
std::string Padded(std::size_t offset, const std::string& bytes, std::size_t total = 0) {
    std::string out(offset, 'x');
    out += bytes;
    if (out.size() < total) out.append(total - out.size(), 'x');
    return out;
}

// 16 letters, a full stop and a NUL make 18 bytes. The NUL is added as a character because one
// inside a literal would be lost.
const std::string kTargaTrailer = std::string("TRUEVISION-XFILE") + '.' + '\0';

struct TypeCase {
    // Doubles as the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* label;
    std::string content;
    const char* name;
    // The expected code; an empty string means that no type is found.
    const char* type;
};

// Several rows fix the order of the checks. The Targa trailer beats an "8BPS" start, and content
// beats the name, as in "jpeg_named_tga". In "eps_wins_over_mark" the 10 characters of
// "%!PS-Adobe" and 70 of filler put "CT" at offset 80, where it would match if the EPS start were
// not tested first.
std::vector<TypeCase> TypeCases() {
    // Letters in most signatures match in either case, but "BM" does not. Bytes from 0x80 up must
    // match exactly: E5 F0 F3 E6 is C5 D0 D3 C6 with 0x20 added to each byte, the step between
    // upper and lower case in ASCII, and is refused. A name counts by its ending including the
    // dot, so ".tga" matches and "tga" does not, although the standard library sees no extension
    // in ".tga".
    return {
        {"tiff_be", Bytes({0x4D, 0x4D, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08}), "a.dat", "TIFF"},
        {"tiff_le", Bytes({0x49, 0x49, 0x2A, 0x00}) + "anything", "a.dat", "TIFF"},
        {"tiff_lower_letters", Bytes({'m', 'm', 0x00, 0x2A}), "a.dat", "TIFF"},
        {"tiff_only_header", Bytes({0x4D, 0x4D, 0x00, 0x2A}), "a.dat", "TIFF"},
        {"tiff_wrong_magic", Bytes({0x4D, 0x4D, 0x00, 0x2B}), "a.dat", ""},
        {"jpeg", Bytes({0xFF, 0xD8, 0xFF, 0xE1}), "a.dat", "JPEG"},
        {"jpeg_named_tga", Bytes({0xFF, 0xD8}), "a.tga", "JPEG"},
        {"sgi", Bytes({0x01, 0xDA, 0x01, 0x01}), "a.dat", "SGI "},
        {"bmp", "BM" + std::string(20, '\0'), "a.dat", "BMP "},
        {"bmp_named_tga", "BM" + std::string(20, '\0'), "picture.TGA", "BMP "},
        {"bmp_value_not_letters", "bm" + std::string(20, '\0'), "a.dat", ""},
        {"png", Bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A}), "a.dat", "PNG "},
        {"png_lower", Bytes({0x89, 'p', 'n', 'g'}), "a.dat", "PNG "},
        {"png_high_byte_exact", Bytes({0x88, 'P', 'N', 'G'}), "a.dat", ""},
        {"targa_trailer", Padded(40, kTargaTrailer), "a.dat", "TPIC"},
        {"targa_trailer_only", kTargaTrailer, "a.dat", "TPIC"},
        {"targa_trailer_lower", Padded(5, std::string("truevision-xfile") + '.' + '\0'), "a.dat", "TPIC"},
        {"targa_too_short", kTargaTrailer.substr(1), "a.dat", ""},
        {"targa_trailer_misplaced", Padded(40, kTargaTrailer) + "z", "a.dat", ""},
        {"targa_wins_over_8bps", "8BPS" + Padded(10, kTargaTrailer), "a.dat", "TPIC"},
        {"photoshop", "8BPS" + Bytes({0, 1}) + std::string(20, '\0'), "a.dat", "8BPS"},
        {"photoshop_lower", "8bps", "a.dat", "8BPS"},
        {"gif87", "GIF87a", "a.dat", "GIFf"},
        {"gif89", "GIF89a" + std::string(100, '\0'), "a.dat", "GIFf"},
        {"gif_lower", "gif89a", "a.dat", "GIFf"},
        {"gif88", "GIF88a", "a.dat", ""},
        {"gif_short", "GIF8", "a.dat", ""},
        {"eps", "%!PS-Adobe-3.0 EPSF-3.0\n", "a.dat", "EPSF"},
        {"eps_lower", "%!ps-adobe", "a.dat", "EPSF"},
        {"eps_short", "%!PS-Adob", "a.dat", ""},
        {"eps_wins_over_mark", Padded(0, "%!PS-Adobe" + Padded(70, "CT")), "a.dat", "EPSF"},
        {"dos_eps", Bytes({0xC5, 0xD0, 0xD3, 0xC6, 0x20, 0, 0, 0}), "a.dat", "EPSF"},
        {"dos_eps_high_bytes_exact", Bytes({0xE5, 0xF0, 0xF3, 0xE6}), "a.dat", ""},
        {"ct_at_80", Padded(80, "CT"), "a.dat", "..CT"},
        {"lw_at_80", Padded(80, "LW"), "a.dat", "LINE"},
        {"ct_lower_at_80", Padded(80, "ct"), "a.dat", "..CT"},
        {"ct_at_1162", Padded(1162, "CT"), "a.dat", "..CT"},
        {"lw_at_1162", Padded(1162, "lw"), "a.dat", "LINE"},
        {"mark_cut_at_80", Padded(80, "C"), "a.dat", ""},
        {"jp2k",
         Bytes({0, 0, 0, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A, 0, 0, 0, 0x14}),
         "a.dat",
         "jp2k"},
        {"jp2k_upper_letters", Bytes({0, 0, 0, 0x0C, 0x4A, 0x70, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A}), "a.dat", "jp2k"},
        {"pict", Padded(522, Bytes({0x00, 0x11, 0x02, 0xFF, 0x0C, 0x00}), 600), "a.dat", "PICT"},
        {"pict_cut", Padded(522, Bytes({0x00, 0x11, 0x02, 0xFF, 0x0C})), "a.dat", ""},
        {"pcx_v0", Bytes({0x0A, 0x00, 0x01, 0x08}), "a.dat", "PCX "},
        {"pcx_v2", Bytes({0x0A, 0x02, 0x01, 0x08}), "a.dat", "PCX "},
        {"pcx_v3", Bytes({0x0A, 0x03}), "a.dat", "PCX "},
        {"pcx_v5", Bytes({0x0A, 0x05, 0x01, 0x08}), "a.dat", "PCX "},
        {"pcx_v4_unlisted", Bytes({0x0A, 0x04, 0x01, 0x08}), "a.dat", ""},
        {"pcx_one_byte", Bytes({0x0A}), "a.dat", ""},
        {"name_tga", "plain bytes", "picture.tga", "TPIC"},
        {"name_tga_mixed_case", "plain bytes", "PICTURE.TgA", "TPIC"},
        {"name_mac", "plain bytes", "paint.mac", "PTNG"},
        {"name_mac_upper", "plain bytes", "PAINT.MAC", "PTNG"},
        {"name_pix", "plain bytes", "shot.Pix", "APIX"},
        {"name_tga_not_last", "plain bytes", "picture.tga.txt", ""},
        {"name_bare_tga", "plain bytes", "tga", ""},
        {"name_dot_tga", "plain bytes", ".tga", "TPIC"},
        {"nothing", "plain bytes", "notes.txt", ""},
        {"empty", "", "empty.jpg", ""},
        {"empty_tga", "", "empty.tga", "TPIC"},
    };
}

class FileTypeTableTest : public ::testing::TestWithParam<TypeCase> {};

// The detection on the file's stream or the same bytes held leaves the stream
// at position 0, its byte order as it was.
TEST_P(FileTypeTableTest, DetectsFromAnOpenStreamAndRewindsIt) {
    const auto& c = GetParam();
    ScratchFolder folder;
    const FileRef file(folder.Write(c.name, c.content));
    for (const bool memory : {false, true}) {
        SCOPED_TRACE(memory ? "memory" : "file");
        // The memory stream has no name of its own, so the file reference goes along in both runs
        // to supply the name and the companion.
        auto stream = memory ? BinaryStream::FromBytes(c.content) : file.OpenAsBinaryFile();
        ASSERT_NE(stream, nullptr);
        // Little-endian is not the order a new stream starts with, so a detection that switched
        // the order and did not put it back would show up below.
        stream->SetByteOrder(metadata::ByteOrder::LittleEndian);
        // Starting at 7 shows that the detection does its own seeking. It ends at 0 and not back
        // at 7, unlike the alias test of a file reference, which restores the position.
        stream->SetPosition(7);
        EXPECT_EQ(DetectFileType(*stream, file), c.type);
        EXPECT_EQ(stream->Position(), 0);
        EXPECT_EQ(stream->Order(), metadata::ByteOrder::LittleEndian);  // as it was
    }
}

INSTANTIATE_TEST_SUITE_P(Signatures, FileTypeTableTest, ::testing::ValuesIn(TypeCases()), [](const auto& param_info) {
    return std::string(param_info.param.label);
});

// Guards the table itself, not the detection: short codes need their trailing blank, as in "SGI "
// or "BMP ".
TEST(FileTypeTest, CodesOfFourCharacters) {
    for (const auto& c : TypeCases()) {
        const std::string type = c.type;
        EXPECT_TRUE(type.empty() || type.size() == 4) << c.label;
    }
}

// An AppleDouble companion with Finder info of the type.
std::string CompanionWithType(const std::string& type) {
    return BuildAppleDouble({{9, FinderInfoBytes(type, "ttxt", 0)}});
}

// The type of a file, detected on a stream of its own.
std::string TypeOf(const FileRef& file) {
    const auto stream = file.OpenAsBinaryFile();
    // The ASSERT macros return without a value and so cannot be used in a function that returns a
    // string. The marker returned for a null stream equals no type code, so the caller's
    // comparison fails too.
    EXPECT_NE(stream, nullptr);
    return stream != nullptr ? DetectFileType(*stream, file) : "<not opened>";
}

TEST(FileTypeTest, FallsBackOnTheFinderTypeCode) {
    ScratchFolder folder;
    const FileRef file(folder.Write("letter", "plain bytes"));
    EXPECT_EQ(TypeOf(file), "");
    // The first call already looked for a companion and found none. Its stream is gone by now, so
    // the next call, with a new stream, finds the one written here.
    folder.Write("._letter", CompanionWithType("TEXT"));
    EXPECT_EQ(TypeOf(file), "TEXT");
    auto stream = BinaryStream::FromBytes("plain bytes");
    // The bytes come from memory, yet the type code is still found, because the companion is
    // looked up through the file reference.
    EXPECT_EQ(DetectFileType(*stream, file), "TEXT");
    // A signature or a name decides before the type code.
    const FileRef jpeg(folder.Write("photo", Bytes({0xFF, 0xD8})));
    folder.Write("._photo", CompanionWithType("TEXT"));
    EXPECT_EQ(TypeOf(jpeg), "JPEG");
    const FileRef targa(folder.Write("photo.tga", "plain"));
    folder.Write("._photo.tga", CompanionWithType("TEXT"));
    EXPECT_EQ(TypeOf(targa), "TPIC");
}

// A stream whose reads fail as an operating system's read can.
class FailingStream final : public BinaryStream {
public:
    explicit FailingStream(std::int64_t failFrom) : failFrom_(failFrom) {}
    std::int64_t Length() override { return 4096; }
    void Close() override {}

protected:
    std::string_view ViewAt(std::int64_t offset, std::size_t n) override {
        // This check has to come before the subtraction below, which would otherwise go negative
        // and turn into a huge unsigned size.
        if (offset >= Length()) return {};
        n = std::min<std::size_t>(n, static_cast<std::size_t>(Length() - offset));
        // A read fails when its end lies beyond the limit. With a limit of 100, two bytes at
        // offset 80 end at 82 and succeed, while two at 1162 throw.
        if (offset + static_cast<std::int64_t>(n) > failFrom_) throw StreamError("device error");
        // The returned view points into this buffer, so it holds only until the next read. The
        // filler 'q' matches no signature in the table.
        bytes_.assign(n, 'q');
        return bytes_;
    }

private:
    std::int64_t failFrom_;
    std::string bytes_;
};

TEST(FileTypeTest, AReadFailureGivesErrorAndRewinds) {
    // The file need not exist, since the stream supplies the content. The name ends in ".tga" on
    // purpose: a failed read must give "Error" and not fall back on the name.
    const FileRef file(std::filesystem::path("no-such-folder") / "picture.tga");
    // The limits make the failure strike at different depths. At 0 any read that returns bytes
    // fails; at 4000 the marks near the start can still be read, but the last 18 bytes, 4078 to
    // 4096, where a Targa trailer would be, cannot.
    for (const std::int64_t failFrom : {std::int64_t{0}, std::int64_t{4}, std::int64_t{100}, std::int64_t{4000}}) {
        SCOPED_TRACE(failFrom);
        FailingStream stream(failFrom);
        stream.SetPosition(3);
        stream.SetByteOrder(metadata::ByteOrder::LittleEndian);
        EXPECT_EQ(DetectFileType(stream, file), "Error");
        EXPECT_EQ(stream.Position(), 0);
        EXPECT_EQ(stream.Order(), metadata::ByteOrder::LittleEndian);  // as it was
    }
    // With no failure the same stream falls through to the name.
    FailingStream sound(1 << 30);
    EXPECT_EQ(DetectFileType(sound, file), "TPIC");
}

}  // namespace
}  // namespace velmora::metadata
