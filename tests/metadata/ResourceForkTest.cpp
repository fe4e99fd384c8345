#include "metadata/ResourceFork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Bytes.h"
#include "ForkBuilder.h"

namespace velmora::metadata {
namespace {

using testing::Be32;
using testing::BuildAppleDouble;
using testing::BuildFork;
using testing::FinderInfoBytes;
using testing::ForkLayout;
using testing::ForkOfMap;
using testing::ForkResource;
using testing::RepeatedTypeMap;
using testing::SetBe16;
using testing::SetBe32;

const std::string kExif = std::string("MM\0*\0\0\0\x08", 8) + "exif block";

std::vector<ForkResource> SampleResources() {
    return {
        {"PICT", 128, "a picture"},
        {"8BIM", 1005, "resolution info"},
        {"8BIM", -4000, "negative id"},
        {"8BIM", 1058, kExif},
        {"8BIM", 1036, std::string(301, 't')},
        {"STR ", 1058, "same id, other type"},
        {"8BIM", 0, ""},
    };
}

TEST(ResourceForkTest, FindsEachResourceByTypeAndId) {
    const auto resources = SampleResources();
    const ResourceFork fork(BuildFork(resources).bytes);
    for (const auto& r : resources) {
        EXPECT_EQ(fork.GetResource(r.type, r.id), r.data) << r.type << " " << r.id;
    }
}

TEST(ResourceForkTest, AbsentResourcesGiveTheEmptyText) {
    const ResourceFork fork(BuildFork(SampleResources()).bytes);
    struct Probe {
        const char* type;
        std::int16_t id;
    };
    for (const Probe p : {Probe{"8BIM", 1059},
                          Probe{"8BIM", 4000},
                          Probe{"8bim", 1058},
                          Probe{"PICT", 1058},
                          Probe{"JPEG", 1058},
                          Probe{"8BI", 1058},
                          Probe{"8BIMX", 1058},
                          Probe{"", 1058}}) {
        EXPECT_EQ(fork.GetResource(p.type, p.id), "") << p.type << " " << p.id;
    }
}

TEST(ResourceForkTest, EmptyAndTinyForksHoldNothing) {
    for (const std::string& bytes : {std::string(),
                                     std::string(15, '\0'),
                                     std::string(16, '\0'),
                                     std::string(300, '\0'),
                                     std::string(300, '\xFF')}) {
        EXPECT_EQ(ResourceFork(bytes).GetResource("8BIM", 1058), "") << bytes.size();
    }
}

TEST(ResourceForkTest, CloseForgetsTheBytes) {
    ResourceFork fork(BuildFork(SampleResources()).bytes);
    ASSERT_EQ(fork.GetResource("8BIM", 1058), kExif);
    fork.Close();
    EXPECT_EQ(fork.GetResource("8BIM", 1058), "");
}

struct Damage {
    const char* label;
    std::function<void(ForkLayout&)> apply;
};

// One "8BIM" resource 1058 (the only type); each damage must leave the
// look-up ending with the empty text.
class DamagedForkTest : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedForkTest, GivesTheEmptyText) {
    ForkLayout layout = BuildFork({{"8BIM", 1058, kExif}});
    ASSERT_EQ(ResourceFork(layout.bytes).GetResource("8BIM", 1058), kExif);
    GetParam().apply(layout);
    EXPECT_EQ(ResourceFork(layout.bytes).GetResource("8BIM", 1058), "");
}

INSTANTIATE_TEST_SUITE_P(
    Maps,
    DamagedForkTest,
    ::testing::Values(
        Damage{"MapOffsetPastTheEnd", [](ForkLayout& f) { SetBe32(f.bytes, 4, 0xFFFFFFF0); }},
        Damage{"MapOffsetAtTheEnd", [](ForkLayout& f) { SetBe32(f.bytes, 4, f.bytes.size()); }},
        Damage{"DataOffsetPastTheEnd", [](ForkLayout& f) { SetBe32(f.bytes, 0, 0xFFFFFFFF); }},
        Damage{"TypeListPastTheEnd", [](ForkLayout& f) { SetBe16(f.bytes, f.mapOffset + 24, 0xFFFF); }},
        Damage{"NoTypes", [](ForkLayout& f) { SetBe16(f.bytes, f.typeList, 0xFFFF); }},
        Damage{"HugeTypeCountPastTheEnd",
               [](ForkLayout& f) {
                   SetBe16(f.bytes, f.typeList, 0xFFFE);
                   f.bytes.replace(f.typeList + 2, 4, "PICT");  // the wanted type is not among those present
               }},
        Damage{"RefListPastTheEnd", [](ForkLayout& f) { SetBe16(f.bytes, f.typeList + 2 + 6, 0xFFF0); }},
        Damage{"RefListPointsAtTheTypeList", [](ForkLayout& f) { SetBe16(f.bytes, f.typeList + 2 + 6, 0); }},
        Damage{"HugeRefCountPastTheEnd",
               [](ForkLayout& f) {
                   SetBe16(f.bytes, f.typeList + 2 + 4, 0xFFFF);
                   SetBe16(f.bytes, f.typeList + 10, 1);  // the one reference now has another id
               }},
        Damage{"DataPastTheEnd", [](ForkLayout& f) { f.bytes.replace(f.typeList + 10 + 5, 3, "\xFF\xFF\xF0"); }},
        Damage{"DataSizePastTheEnd", [](ForkLayout& f) { SetBe32(f.bytes, 256, 0xFFFFFFFF); }},
        Damage{"DataSizeOneTooMany",
               [](ForkLayout& f) {
                   // The data is the last thing before the map: make the map
                   // start right after a size that claims everything.
                   SetBe32(f.bytes, 256, f.bytes.size() - 256 - 4 + 1);
               }},
        Damage{"ForkCutInsideTheMap", [](ForkLayout& f) { f.bytes.resize(f.typeList + 6); }}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// Cutting the fork anywhere never reads outside it and gives either nothing
// or the whole resource.
TEST(ResourceForkTest, EveryTruncationEndsWithNothingOrTheResource) {
    const std::string whole = BuildFork(SampleResources()).bytes;
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        const std::string got = ResourceFork(whole.substr(0, cut)).GetResource("8BIM", 1058);
        EXPECT_TRUE(got.empty() || got == kExif) << cut;
        if (cut == whole.size()) {
            EXPECT_EQ(got, kExif);
        }
    }
}

// Every single byte of the header and the map set to 00 or FF: the walk
// ends and never gives more bytes than the fork holds.
TEST(ResourceForkTest, CorruptedBytesNeverReadOutside) {
    const ForkLayout layout = BuildFork(SampleResources());
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < 16; ++i) places.push_back(i);
    for (std::size_t i = layout.mapOffset; i < layout.bytes.size(); ++i) places.push_back(i);
    for (const std::size_t at : places) {
        for (const char value : {'\0', '\xFF', '\x7F'}) {
            std::string bytes = layout.bytes;
            bytes[at] = value;
            const std::string got = ResourceFork(bytes).GetResource("8BIM", 1058);
            EXPECT_LE(got.size(), bytes.size()) << at;
        }
    }
}

// RepeatedTypeMap(): 65,535 type entries, all "8BIM", all pointing at the
// same 65,535 references. A search that followed every entry of the type
// would look at 65,535 x 65,535 references.
TEST(ResourceMapSearchTest, EachTypeEntryAndReferenceLookedAtOnce) {
    const std::string map = RepeatedTypeMap();
    const MapSearch search = SearchResourceMap(map, "8BIM", 1058);
    EXPECT_FALSE(search.dataOffset.has_value());
    // In proportion to the map's bytes: a type entry takes 8 of them.
    EXPECT_LE(search.entriesExamined, map.size() / 8);
    EXPECT_GT(search.entriesExamined, 65535U);  // the references were looked at

    // The same map in a fork: nothing found, after one walk.
    EXPECT_EQ(ResourceFork(ForkOfMap(map)).GetResource("8BIM", 1058), "");
}

// The map is as long as the fork's header says: a reference past that
// length is not read.
TEST(ResourceForkTest, MapEndsWhereTheHeaderSays) {
    ForkLayout layout = BuildFork({{"8BIM", 1058, kExif}});
    ASSERT_EQ(ResourceFork(layout.bytes).GetResource("8BIM", 1058), kExif);
    const std::size_t mapLength = layout.bytes.size() - layout.mapOffset;
    SetBe32(layout.bytes, 12, mapLength - 1);  // the reference's last byte left out
    EXPECT_EQ(ResourceFork(layout.bytes).GetResource("8BIM", 1058), "");
}

TEST(ResourceMapSearchTest, FindsTheDataOffsetOfTheReference) {
    const ForkLayout layout = BuildFork({{"PICT", 128, "pict"}, {"8BIM", 1005, "res"}, {"8BIM", 1058, kExif}});
    const std::string map = layout.bytes.substr(layout.mapOffset);
    // Data: 4 + 4 bytes of PICT 128, 4 + 3 of 8BIM 1005, then 8BIM 1058.
    EXPECT_EQ(SearchResourceMap(map, "8BIM", 1058).dataOffset, std::optional<std::uint32_t>(15));
    EXPECT_EQ(SearchResourceMap(map, "PICT", 128).dataOffset, std::optional<std::uint32_t>(0));
    EXPECT_FALSE(SearchResourceMap(map, "8BIM", 1059).dataOffset.has_value());
    EXPECT_FALSE(SearchResourceMap(map, "8BIMX", 1058).dataOffset.has_value());
}

// A type that appears twice in the type list (a damaged map): the first
// entry is the type's, as for the Resource Manager.
TEST(ResourceMapSearchTest, ARepeatedTypeIsNotWalkedAgain) {
    ForkLayout layout = BuildFork({{"PICT", 128, "pict"}, {"8BIM", 1058, kExif}});
    ASSERT_EQ(ResourceFork(layout.bytes).GetResource("8BIM", 1058), kExif);
    layout.bytes.replace(layout.typeList + 2, 4, "8BIM");  // the first entry now claims the type too
    EXPECT_EQ(ResourceFork(layout.bytes).GetResource("8BIM", 1058), "");
    EXPECT_EQ(ResourceFork(layout.bytes).GetResource("8BIM", 128), "pict");
}

// A stream that claims a length of its own (4 GiB and more) and reads zeros
// past the bytes it holds, like a sparse file; it counts the bytes asked of
// it.
class SparseStream final : public BinaryStream {
public:
    SparseStream(std::string head, std::int64_t length) : head_(std::move(head)), length_(length) {}
    std::int64_t Length() override { return length_; }
    void Close() override {}
    std::uint64_t BytesRead() const { return read_; }

protected:
    std::string_view ViewAt(std::int64_t offset, std::size_t n) override {
        if (offset >= length_) return {};
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), length_ - offset));
        bytes_.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const auto at = static_cast<std::uint64_t>(offset) + i;
            bytes_[i] = at < head_.size() ? head_[static_cast<std::size_t>(at)] : '\0';
        }
        read_ += count;
        return bytes_;
    }

private:
    std::string head_;
    std::int64_t length_;
    std::uint64_t read_ = 0;
    std::string bytes_;
};

constexpr std::int64_t kFourGiB = std::int64_t{1} << 32;

// Entries that claim 4 GiB in a file of that size: only the bytes used are
// read, the Finder info's 32 and the fork's header, map and one resource.
TEST(AppleDoubleTest, ReadsOnlyTheBytesItUses) {
    const std::string info = FinderInfoBytes("JPEG", "8BIM", 0x8000);
    const ForkLayout fork = BuildFork({{"8BIM", 1005, "res"}, {"8BIM", 1058, kExif}});
    std::string head = BuildAppleDouble({{9, info}, {2, fork.bytes}});
    const std::size_t infoOffset = 26 + 2 * 12;
    SetBe32(head, 26 + 8, 0xFFFFFFFF);       // the Finder info claims 4 GiB
    SetBe32(head, 26 + 12 + 8, 0xFFFFFF00);  // and so does the fork
    auto stream = std::make_shared<SparseStream>(head, kFourGiB + 4096);
    const auto parsed = AppleDouble::Read(stream);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->Info().bytes, head.substr(infoOffset, 32));
    EXPECT_EQ(parsed->Info().TypeCode(), "JPEG");
    EXPECT_TRUE(parsed->Info().IsAlias());
    EXPECT_LE(stream->BytesRead(), 26U + 2 * 12 + 32);

    const auto opened = parsed->OpenResourceFork();
    ASSERT_TRUE(opened.has_value());
    const std::uint64_t before = stream->BytesRead();
    EXPECT_EQ(opened->GetResource("8BIM", 1058), kExif);
    // Header, the map, the size and the resource: not the 4 GiB that the
    // entry claims.
    EXPECT_EQ(stream->BytesRead() - before, 16 + (fork.bytes.size() - fork.mapOffset) + 4 + kExif.size());
}

// A resource that claims more than a classic fork can hold is damaged.
TEST(ResourceForkTest, ResourceLargerThanAForkCanHoldIsAbsent) {
    ForkLayout layout = BuildFork({{"8BIM", 1058, kExif}});
    SetBe32(layout.bytes, 256, 0xFFFFFFF0);
    auto stream = std::make_shared<SparseStream>(layout.bytes, kFourGiB + 4096);
    const ResourceFork fork(stream, 0, kFourGiB + 4096);
    EXPECT_EQ(fork.GetResource("8BIM", 1058), "");
    EXPECT_EQ(stream->BytesRead(), 16 + (layout.bytes.size() - layout.mapOffset) + 4);
}

TEST(AppleDoubleTest, ReadsTheForkAndTheFinderInfo) {
    const std::string fork = BuildFork({{"8BIM", 1058, kExif}}).bytes;
    const std::string info = FinderInfoBytes("JPEG", "8BIM", 0x0100);
    const auto parsed = AppleDouble::Read(BuildAppleDouble({{9, info}, {2, fork}, {3, "real name"}}));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->Info().bytes, info);
    EXPECT_EQ(parsed->Info().TypeCode(), "JPEG");
    EXPECT_FALSE(parsed->Info().IsAlias());
    const auto opened = parsed->OpenResourceFork();
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->GetResource("8BIM", 1058), kExif);
}

TEST(AppleDoubleTest, AliasFlagAndTypeCode) {
    struct Case {
        std::string info;
        std::string type;
        bool alias;
    };
    const std::vector<Case> cases = {
        {FinderInfoBytes("alis", "MACS", 0x8000), "alis", true},
        {FinderInfoBytes("TEXT", "ttxt", 0x8100), "TEXT", true},
        {FinderInfoBytes("TEXT", "ttxt", 0x4000), "TEXT", false},
        {FinderInfoBytes("TEXT", "ttxt", 0x0080), "TEXT", false},
        {FinderInfoBytes(std::string(4, '\0'), std::string(4, '\0'), 0), "", false},
        {"TEX", "", false},
        {"TEXTttxt\x80", "TEXT", false},  // flags cut short
        {"", "", false},
    };
    for (const auto& c : cases) {
        const FinderInfo info{c.info};
        EXPECT_EQ(info.TypeCode(), c.type);
        EXPECT_EQ(info.IsAlias(), c.alias);
    }
}

TEST(AppleDoubleTest, NotAnAppleDoubleFile) {
    std::string appleSingle = BuildAppleDouble({{9, FinderInfoBytes("TEXT", "ttxt", 0)}});
    appleSingle[3] = '\x00';  // 00 05 16 00 is AppleSingle
    for (const std::string& bytes : {std::string(),
                                     std::string("\x00\x05\x16", 3),
                                     appleSingle,
                                     std::string("plain text file"),
                                     std::string(26, '\0')}) {
        EXPECT_FALSE(AppleDouble::Read(bytes).has_value());
    }
    // The header alone, without the entry count, is no AppleDouble file.
    EXPECT_FALSE(AppleDouble::Read(Be32(0x00051607) + Be32(0x00020000)).has_value());
}

TEST(AppleDoubleTest, DamagedEntriesCountAsAbsent) {
    const std::string info = FinderInfoBytes("TEXT", "ttxt", 0);
    const std::string fork = BuildFork({{"8BIM", 1058, kExif}}).bytes;
    std::string bytes = BuildAppleDouble({{9, info}, {2, fork}});
    // The fork entry (the second) claims one byte more than there is.
    const std::size_t forkLength = 26 + 12 + 8;
    SetBe32(bytes, forkLength, fork.size() + 1);
    auto parsed = AppleDouble::Read(bytes);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->Info().bytes, info);
    EXPECT_FALSE(parsed->HasResourceFork());

    // An offset far past the end.
    SetBe32(bytes, 26 + 4, 0xFFFFFFF0);
    parsed = AppleDouble::Read(bytes);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->Info().bytes, "");

    // A damaged entry is passed over for a sound one of the same kind.
    std::string twice = BuildAppleDouble({{9, FinderInfoBytes("BAD ", "ttxt", 0)}, {9, info}});
    SetBe32(twice, 26 + 8, 0xFFFFFFF0);
    parsed = AppleDouble::Read(twice);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->Info().TypeCode(), "TEXT");

    // An entry count far larger than the entries present: the walk stops at
    // the end of the bytes.
    std::string many = BuildAppleDouble({{2, fork}});
    SetBe16(many, 24, 0xFFFF);
    parsed = AppleDouble::Read(many);
    ASSERT_TRUE(parsed.has_value());
    ASSERT_TRUE(parsed->HasResourceFork());
    EXPECT_EQ(parsed->OpenResourceFork()->GetResource("8BIM", 1058), kExif);
    EXPECT_EQ(parsed->Info().bytes, "");
}

TEST(AppleDoubleTest, EveryTruncationReadsSafely) {
    const std::string fork = BuildFork({{"8BIM", 1058, kExif}}).bytes;
    const std::string info = FinderInfoBytes("JPEG", "8BIM", 0x8000);
    const std::string whole = BuildAppleDouble({{9, info}, {2, fork}});
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        const auto parsed = AppleDouble::Read(whole.substr(0, cut));
        if (cut < 26) {
            EXPECT_FALSE(parsed.has_value()) << cut;
            continue;
        }
        ASSERT_TRUE(parsed.has_value()) << cut;
        EXPECT_TRUE(parsed->Info().bytes.empty() || parsed->Info().bytes == info) << cut;
        const auto opened = parsed->OpenResourceFork();
        EXPECT_EQ(opened.has_value(), cut == whole.size()) << cut;
    }
    EXPECT_EQ(AppleDouble::Read(whole)->OpenResourceFork()->GetResource("8BIM", 1058), kExif);
}

}  // namespace
}  // namespace velmora::metadata
