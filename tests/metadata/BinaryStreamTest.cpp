/*
 * Checks a stream that reads bytes and whole numbers at a movable position, over bytes in memory
 * and over a file. StreamTest makes the same data into either kind, so one test body holds both to
 * the same behaviour; the FileStreamTest cases cover what belongs to files, such as failed
 * opening, block edges, pipes and devices. Two rules run through them: a read moves the position
 * by what was asked for, even beyond the end, and bytes that are not there shorten a text but
 * count as zero in a number. Since reads move the position, the tests set it again before reading
 * the same place twice.
 */
#include "metadata/BinaryStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Bytes.h"
#include "ScratchFolder.h"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/stat.h>
#endif

namespace velmora::metadata {
namespace {

using testing::Bytes;
using testing::ScratchFolder;

enum class Backing { Memory, File };

// Every behaviour of the stream is checked on both kinds of stream.
class StreamTest : public ::testing::TestWithParam<Backing> {
protected:
    // Builds the stream under test on the backing of the current run. A failed opening is reported
    // with EXPECT, because the ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    std::unique_ptr<BinaryStream> Make(const std::string& bytes) {
        if (GetParam() == Backing::Memory) return BinaryStream::FromBytes(bytes);
        // The counter gives a new name on each call, data-0, data-1 and so on, so that two streams
        // of one test do not share a file.
        const auto path = folder_.Write("data-" + std::to_string(files_++), bytes);
        auto stream = BinaryStream::OpenAsBinaryFile(path);
        EXPECT_NE(stream, nullptr);
        return stream;
    }

private:
    // Lives as long as the fixture, which outlasts the streams held in the test's body, so a file
    // is not taken away under an open stream.
    ScratchFolder folder_;
    int files_ = 0;
};

// Runs each TEST_P of this fixture twice, once for either backing.
INSTANTIATE_TEST_SUITE_P(Backings,
                         StreamTest,
                         ::testing::Values(Backing::Memory, Backing::File),
                         [](const auto& param_info) {
                             // Becomes the end of the test's name. A third backing would need its
                             // own word here, since anything but Memory is called File and names
                             // must differ.
                             return param_info.param == Backing::Memory ? "Memory" : "File";
                         });

// Four bytes and what they give when read from the start, first as a 2-byte and then as a 4-byte
// number.
struct IntegerCase {
    std::string bytes;
    bool littleEndian;
    std::int16_t shortValue;
    std::int32_t longValue;
};

TEST_P(StreamTest, DecodesIntegersInEitherByteOrder) {
    // Worked through for the first row: FF D8 read big-endian is 0xFFD8, which is 65496, and as a
    // signed 16-bit number 65496 - 65536 = -40. Little-endian, the same two bytes make 0xD8FF. The
    // rows with 0x80 and 0x7F reach the lowest and highest values.
    const std::vector<IntegerCase> cases = {
        {Bytes({0xFF, 0xD8, 0xFF, 0xE1}), false, -40, static_cast<std::int32_t>(0xFFD8FFE1u)},
        {Bytes({0xFF, 0xD8, 0xFF, 0xE1}),
         true,
         static_cast<std::int16_t>(0xD8FF),
         static_cast<std::int32_t>(0xE1FFD8FFu)},
        {Bytes({0x12, 0x34, 0x56, 0x78}), false, 0x1234, 0x12345678},
        {Bytes({0x12, 0x34, 0x56, 0x78}), true, 0x3412, 0x78563412},
        {Bytes({0x80, 0x00, 0x00, 0x00}),
         false,
         std::numeric_limits<std::int16_t>::min(),
         std::numeric_limits<std::int32_t>::min()},
        {Bytes({0x00, 0x00, 0x00, 0x80}), true, 0, std::numeric_limits<std::int32_t>::min()},
        {Bytes({0x7F, 0xFF, 0xFF, 0xFF}), false, 0x7FFF, 0x7FFFFFFF},
        {Bytes({0x01, 0x00, 0x00, 0x00}), true, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "little-endian " << c.littleEndian << " case " << c.longValue);
        auto stream = Make(c.bytes);
        stream->SetByteOrder((c.littleEndian) ? metadata::ByteOrder::LittleEndian : metadata::ByteOrder::BigEndian);
        EXPECT_EQ(stream->ReadShort(), c.shortValue);
        EXPECT_EQ(stream->Position(), 2);
        stream->SetPosition(0);
        EXPECT_EQ(stream->ReadLong(), c.longValue);
        EXPECT_EQ(stream->Position(), 4);
        stream->SetPosition(0);
        // The unsigned read must give the same bits: -40 becomes 65496.
        EXPECT_EQ(stream->ReadUShort(), static_cast<std::uint16_t>(c.shortValue));
        stream->SetPosition(0);
        EXPECT_EQ(stream->ReadULong(), static_cast<std::uint32_t>(c.longValue));
    }
}

TEST_P(StreamTest, NewStreamIsBigEndianAtPositionZero) {
    auto stream = Make(Bytes({0xFF, 0xD8}));
    EXPECT_EQ(stream->Order(), metadata::ByteOrder::BigEndian);
    EXPECT_EQ(stream->Position(), 0);
    EXPECT_EQ(stream->Length(), 2);
    // Confirms the order by a value, since little-endian would give -9985 here.
    EXPECT_EQ(stream->ReadShort(), -40);
}

TEST_P(StreamTest, ReadNearTheEndReturnsWhatRemains) {
    auto stream = Make("abcdef");
    stream->SetPosition(4);
    EXPECT_EQ(stream->Read(10), "ef");
    EXPECT_EQ(stream->Position(), 14);  // moved past what was asked for
    EXPECT_EQ(stream->Read(3), "");
    stream->SetPosition(6);
    // Position 6 is just behind the last byte, so there is nothing to read, not even one.
    EXPECT_EQ(stream->Read(1), "");
    stream->SetPosition(0);
    EXPECT_EQ(stream->Read(6), "abcdef");
    EXPECT_EQ(stream->Read(0), "");
    EXPECT_EQ(stream->Read(-5), "");
    // The position is still 6 after the reads of 0 and -5: neither of them moves it.
    EXPECT_EQ(stream->Position(), 6);
}

TEST_P(StreamTest, NegativeAndPastEndPositionsReadNothing) {
    auto stream = Make("abcdef");
    // Includes both ends of the 64-bit range, where adding the length of a read to the position
    // could overflow.
    for (const std::int64_t position : {std::int64_t{-1},
                                        std::int64_t{-4},
                                        std::int64_t{6},
                                        std::int64_t{1000},
                                        std::numeric_limits<std::int64_t>::min(),
                                        std::numeric_limits<std::int64_t>::max() - 1}) {
        SCOPED_TRACE(position);
        stream->SetPosition(position);
        EXPECT_EQ(stream->Read(3), "");
        stream->SetPosition(position);
        EXPECT_EQ(stream->ReadShort(), 0);
        stream->SetPosition(position);
        EXPECT_EQ(stream->ReadLong(), 0);
    }
    // A read from a negative position gives nothing even where it would
    // reach into the data.
    stream->SetPosition(-2);
    // Bytes 0 and 1 lie within the span asked for, yet nothing is given. The position still moves
    // from -2 to 2, which is why the next byte is "c".
    EXPECT_EQ(stream->Read(4), "");
    EXPECT_EQ(stream->Position(), 2);
    EXPECT_EQ(stream->Read(1), "c");
}

TEST_P(StreamTest, IntegersMissingBytesAtTheEndReadAsZero) {
    auto stream = Make(Bytes({0x11, 0x22, 0x33}));
    stream->SetPosition(2);
    // One byte is left, 0x33, and the missing one counts as 0 behind it: 33 00 is 0x3300
    // big-endian and 0x0033 little-endian.
    EXPECT_EQ(stream->ReadShort(), 0x3300);
    stream->SetByteOrder(metadata::ByteOrder::LittleEndian);
    stream->SetPosition(2);
    EXPECT_EQ(stream->ReadShort(), 0x0033);
    stream->SetPosition(1);
    EXPECT_EQ(stream->ReadLong(), 0x00003322);
    // Started at 1 and moved by four, though the data ends at 3.
    EXPECT_EQ(stream->Position(), 5);
    stream->SetByteOrder(metadata::ByteOrder::BigEndian);
    stream->SetPosition(1);
    EXPECT_EQ(stream->ReadLong(), 0x22330000);
}

TEST_P(StreamTest, HugeReadsGiveTheRestAndPositionsSaturate) {
    auto stream = Make("0123456789");
    stream->SetPosition(7);
    EXPECT_EQ(stream->Read(std::numeric_limits<std::int64_t>::max()), "789");
    // 7 plus the largest count does not fit in 64 bits, so the position stops at the largest value
    // and stays there in the reads that follow.
    EXPECT_EQ(stream->Position(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(stream->Read(5), "");
    EXPECT_EQ(stream->ReadLong(), 0);
    EXPECT_EQ(stream->Position(), std::numeric_limits<std::int64_t>::max());
    stream->SetPosition(0);
    // A count that would turn into -1 if it were cut to a signed 32-bit number, and would then
    // read nothing.
    EXPECT_EQ(stream->Read(std::int64_t{0xFFFFFFFF}), "0123456789");
}

TEST_P(StreamTest, ByteOrderOnlyChangesIntegerReads) {
    auto stream = Make("MMII");
    stream->SetByteOrder(metadata::ByteOrder::LittleEndian);
    EXPECT_EQ(stream->Read(4), "MMII");
    stream->SetPosition(0);
    stream->SetByteOrder(metadata::ByteOrder::BigEndian);
    EXPECT_EQ(stream->Read(4), "MMII");
}

// Every prefix of some data read with the same series of operations gives
// what the whole data gives, cut where the prefix ends and with missing
// integer bytes taken as 0.
TEST_P(StreamTest, EveryTruncationReadsAsThePaddedWhole) {
    std::string whole;
    // Gives the bytes A0 to C7, all different and none of them zero, so a padding zero or a
    // shifted byte cannot pass for data.
    for (int i = 0; i < 40; ++i) whole.push_back(static_cast<char>(0xA0 + i));
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        const std::string prefix = whole.substr(0, cut);
        // Six steps of 2 + 4 + 3 bytes use 54, so the 64 zeros keep the reference inside its own
        // data even when the prefix is empty.
        std::string padded = prefix + std::string(64, '\0');
        auto truncated = Make(prefix);
        auto reference = BinaryStream::FromBytes(padded);
        EXPECT_EQ(truncated->Length(), static_cast<std::int64_t>(cut));
        for (const bool little : {false, true}) {
            truncated->SetByteOrder((little) ? metadata::ByteOrder::LittleEndian : metadata::ByteOrder::BigEndian);
            reference->SetByteOrder((little) ? metadata::ByteOrder::LittleEndian : metadata::ByteOrder::BigEndian);
            truncated->SetPosition(0);
            reference->SetPosition(0);
            for (int step = 0; step < 6; ++step) {
                EXPECT_EQ(truncated->ReadShort(), reference->ReadShort());
                EXPECT_EQ(truncated->ReadLong(), reference->ReadLong());
                // Taken before the read, which moves the position on.
                const std::int64_t at = truncated->Position();
                const std::string got = truncated->Read(3);
                const std::string expected = reference->Read(3);
                // How many of the three bytes the prefix really has. With a cut at 8 the first
                // step reads at 6 and gets min(3, 8 - 6) = 2. The test against the cut comes first
                // because the subtraction is unsigned and would wrap around.
                const std::size_t available = at >= static_cast<std::int64_t>(cut)
                                                  ? 0
                                                  : std::min<std::size_t>(3, cut - static_cast<std::size_t>(at));
                EXPECT_EQ(got, expected.substr(0, available));
                EXPECT_EQ(truncated->Position(), reference->Position());
            }
        }
    }
}

TEST_P(StreamTest, ReadViewGivesWhatReadGives) {
    std::string content;
    // More than 64 KiB, so that spans can cross that edge in a file. The alphabet's 26 letters do
    // not divide 65536 evenly, so a read from the wrong block would show other letters.
    for (int i = 0; i < 70'000; ++i) content.push_back(static_cast<char>('a' + i % 26));
    auto viewed = Make(content);
    // A second stream over the same bytes, so that neither kind of read can help or disturb the
    // other.
    auto copied = Make(content);
    struct Span {
        std::int64_t at;
        std::int64_t n;
    };
    for (const Span span : {Span{0, 4},
                            Span{0, 65'536},
                            Span{65'530, 20},
                            Span{69'990, 100},
                            Span{70'000, 5},
                            Span{-3, 10},
                            Span{12, 0},
                            Span{12, -1},
                            Span{1, 69'999},
                            Span{100, 65'536}}) {
        SCOPED_TRACE(::testing::Message() << span.at << "+" << span.n);
        viewed->SetPosition(span.at);
        copied->SetPosition(span.at);
        const std::string_view view = viewed->ReadView(span.n);
        // The view is copied here, before the stream is used for another read.
        EXPECT_EQ(std::string(view), copied->Read(span.n));
        EXPECT_EQ(viewed->Position(), copied->Position());
    }
}

// Whether there is a byte at a position, near the ends of the data and of
// a file's first read (8 KiB), before and after the bytes there were read.
TEST_P(StreamTest, HasByteAtTellsTheDataFromWhatLiesOutside) {
    for (const std::size_t size : {std::size_t{0},
                                   std::size_t{1},
                                   std::size_t{8'191},
                                   std::size_t{8'192},
                                   std::size_t{8'193},
                                   std::size_t{20'000}}) {
        SCOPED_TRACE(size);
        auto stream = Make(std::string(size, 'b'));
        // For the empty stream this is -1, and then no position counts as inside.
        const auto last = static_cast<std::int64_t>(size) - 1;
        for (const std::int64_t position : {std::int64_t{-1},
                                            std::int64_t{0},
                                            last,
                                            last + 1,
                                            std::int64_t{8'191},
                                            std::int64_t{8'192},
                                            std::int64_t{1} << 40}) {
            SCOPED_TRACE(position);
            const bool inside = position >= 0 && position <= last;
            EXPECT_EQ(stream->HasByteAt(position), inside);
            stream->SetPosition(position);
            EXPECT_EQ(stream->Read(1).size(), inside ? 1U : 0U);
            // Asked again because the read in between may have loaded data; the answer must not
            // depend on that.
            EXPECT_EQ(stream->HasByteAt(position), inside);
        }
        EXPECT_EQ(stream->Length(), static_cast<std::int64_t>(size));
    }
}

TEST_P(StreamTest, KeptObjectsLiveUntilClose) {
    auto stream = Make("abc");
    auto kept = std::make_shared<int>(7);
    const std::weak_ptr<int> watch = kept;
    // The pointer is moved in, so the stream is now the one owner and the weak pointer shows when
    // it lets go.
    stream->KeepWhileOpen(std::move(kept));
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(stream->Read(1), "a");
    EXPECT_FALSE(watch.expired());
    stream->Close();
    EXPECT_TRUE(watch.expired());

    auto other = Make("abc");
    auto again = std::make_shared<int>(8);
    const std::weak_ptr<int> watchAgain = again;
    other->KeepWhileOpen(std::move(again));
    // Without a call to Close, destroying the stream must release the object as well.
    other.reset();
    EXPECT_TRUE(watchAgain.expired());
}

TEST(FileStreamTest, MissingFileAndFolderDoNotOpen) {
    ScratchFolder folder;
    EXPECT_EQ(BinaryStream::OpenAsBinaryFile(folder.Path() / "nothing-here"), nullptr);
    EXPECT_EQ(BinaryStream::OpenAsBinaryFile(folder.Path()), nullptr);
}

// Reads anywhere in a file several blocks long, forwards, backwards and
// across block edges (the first read's 8 KiB, the 64 KiB run), give the
// file's bytes.
TEST(FileStreamTest, ReadsAcrossBlocksMatchTheFile) {
    ScratchFolder folder;
    // Three full blocks of 65536 bytes and 3395 more, so the last block is a partial one.
    std::string content(200'003, '\0');
    std::uint32_t seed = 12345;
    for (char& c : content) {
        // Fixed seed and wrapping unsigned arithmetic: the same bytes on every run, so a failure
        // can be repeated. The top byte is used below because the low bits of such a generator
        // repeat after a short while.
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    auto stream = BinaryStream::OpenAsBinaryFile(folder.Write("big", content));
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream->Length(), static_cast<std::int64_t>(content.size()));

    struct Span {
        std::int64_t at;
        std::int64_t n;
    };
    // The order matters too, since one stream serves all of them: from 199'990 it goes back to
    // 65'535 and then to 3, which makes it return to parts it has already left.
    const std::vector<Span> spans = {
        {0, 16},          {8'190, 4},     {8'192, 1},     {8'000, 200}, {65'530, 12}, {65'536, 4},  {131'070, 4},
        {10, 65'536},     {100, 150'000}, {199'990, 100}, {65'535, 1},  {3, 2},       {0, 200'003}, {131'072, 0},
        {65'000, 70'000}, {199'999, 4},   {200'002, 1},   {200'003, 1}, {1, 131'072},
    };
    for (const auto& span : spans) {
        SCOPED_TRACE(::testing::Message() << span.at << "+" << span.n);
        stream->SetPosition(span.at);
        const auto at = static_cast<std::size_t>(span.at);
        // Guards substr, which throws for a start beyond the end; a count that is too long it cuts
        // by itself.
        const std::string expected = at >= content.size() ? "" : content.substr(at, static_cast<std::size_t>(span.n));
        EXPECT_EQ(stream->Read(span.n), expected);
    }
    // A long that straddles the first block edge.
    stream->SetPosition(65'534);
    const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(content[i])); };
    // Two bytes lie on either side of 65'536, put together in the big-endian order a new stream
    // has.
    EXPECT_EQ(stream->ReadULong(), (b(65'534) << 24) | (b(65'535) << 16) | (b(65'536) << 8) | b(65'537));
}

#if defined(__unix__) || defined(__APPLE__)
// A named pipe with no writer: opening it must not wait, and it has no data.
TEST(FileStreamTest, NamedPipeOpensWithoutWaitingAndReadsEmpty) {
    ScratchFolder folder;
    const auto pipe = folder.Path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    auto stream = BinaryStream::OpenAsBinaryFile(pipe);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Length(), 0);
    EXPECT_EQ(stream->Read(10), "");
}
#endif

// Sizes around the 64 KiB block: the length comes from a short first block
// or from the system, and the last bytes read the same either way.
TEST(FileStreamTest, SizesAroundTheBlockEdge) {
    ScratchFolder folder;
    // One byte less than a block, exactly one, one more, and exactly two.
    for (const std::size_t size :
         {std::size_t{65'535}, std::size_t{65'536}, std::size_t{65'537}, std::size_t{131'072}}) {
        SCOPED_TRACE(size);
        std::string content(size, 'x');
        // The ends are marked with letters that differ from the filling, so being off by one byte
        // shows.
        content[size - 1] = 'E';
        content[0] = 'S';
        auto stream = BinaryStream::OpenAsBinaryFile(folder.Write("f" + std::to_string(size), content));
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->Read(1), "S");
        stream->SetPosition(static_cast<std::int64_t>(size) - 1);
        EXPECT_EQ(stream->Read(5), "E");
        EXPECT_EQ(stream->Read(5), "");
        EXPECT_EQ(stream->Length(), static_cast<std::int64_t>(size));
        stream->SetPosition(static_cast<std::int64_t>(size) - 2);
        stream->SetByteOrder(metadata::ByteOrder::LittleEndian);
        // The last two bytes are x and E, and the two missing ones count as zero: 0x78 | 0x45 << 8
        // = 0x4578.
        EXPECT_EQ(stream->ReadLong(), 'x' | ('E' << 8));
    }
}

#if defined(__unix__) || defined(__APPLE__)
// A device that never ends reads as empty: no read runs on without end.
TEST(FileStreamTest, EndlessDeviceReadsEmpty) {
    auto stream = BinaryStream::OpenAsBinaryFile("/dev/zero");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Length(), 0);
    // With the length taken as 0 this returns at once; going by the count alone it would have no
    // end.
    EXPECT_EQ(stream->Read(std::numeric_limits<std::int64_t>::max()), "");
    EXPECT_EQ(stream->ReadLong(), 0);
    EXPECT_FALSE(stream->HasByteAt(0));
}

// Its first bytes end as soon as a read goes beyond them: the length it
// has then, none, holds for every read after.
TEST(FileStreamTest, EndlessDeviceEndsWhereAReadGoesBeyondItsFirstBytes) {
    auto stream = BinaryStream::OpenAsBinaryFile("/dev/zero");
    ASSERT_NE(stream, nullptr);
    // Starts far behind the first bytes and without asking for the length before, unlike the test
    // above.
    stream->SetPosition(100'000);
    EXPECT_EQ(stream->Read(4), "");
    EXPECT_FALSE(stream->HasByteAt(0));
    stream->SetPosition(0);
    EXPECT_EQ(stream->Read(4), "");
    EXPECT_EQ(stream->Length(), 0);
}
#endif

TEST(FileStreamTest, ReadingAfterCloseIsAStreamError) {
    ScratchFolder folder;
    auto stream = BinaryStream::OpenAsBinaryFile(folder.Write("f", "abcdef"));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Read(2), "ab");
    stream->Close();
    // Closing is an error to read after, unlike passing the end, which just gives nothing. It must
    // throw although four bytes were still unread.
    EXPECT_THROW(stream->Read(2), StreamError);
}

TEST(FileStreamTest, EmptyFile) {
    ScratchFolder folder;
    auto stream = BinaryStream::OpenAsBinaryFile(folder.Write("empty", ""));
    // An empty file does open, in contrast to a missing one, and then behaves like a stream that
    // is at its end.
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Length(), 0);
    EXPECT_EQ(stream->Read(10), "");
    EXPECT_EQ(stream->ReadLong(), 0);
}

}  // namespace
}  // namespace velmora::metadata
