#include "metadata/ResourceFork.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ForkBuilder.h"

namespace velmora::metadata {
namespace {

using testing::AppleDoubleEntry;
using testing::Be16;
using testing::Be32;
using testing::BuildAppleDouble;
using testing::BuildFork;
using testing::FinderInfoBytes;
using testing::ForkLayout;
using testing::Resource;

const std::string kExif = std::string("MM\0*\0\0\0\x08", 8) + "exif block";

std::vector<Resource> SampleResources() {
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
    for (const Probe p : {Probe{"8BIM", 1059}, Probe{"8BIM", 4000}, Probe{"8bim", 1058}, Probe{"PICT", 1058},
                          Probe{"JPEG", 1058}, Probe{"8BI", 1058}, Probe{"8BIMX", 1058}, Probe{"", 1058}}) {
        EXPECT_EQ(fork.GetResource(p.type, p.id), "") << p.type << " " << p.id;
    }
}

TEST(ResourceForkTest, EmptyAndTinyForksHoldNothing) {
    for (const std::string& bytes : {std::string(), std::string(15, '\0'), std::string(16, '\0'),
                                     std::string(300, '\0'), std::string(300, '\xFF')}) {
        EXPECT_EQ(ResourceFork(bytes).GetResource("8BIM", 1058), "") << bytes.size();
    }
}

TEST(ResourceForkTest, CloseForgetsTheBytes) {
    ResourceFork fork(BuildFork(SampleResources()).bytes);
    ASSERT_EQ(fork.GetResource("8BIM", 1058), kExif);
    fork.Close();
    EXPECT_EQ(fork.GetResource("8BIM", 1058), "");
}

void Put16(std::string& bytes, std::size_t at, unsigned value) { bytes.replace(at, 2, Be16(value)); }
void Put32(std::string& bytes, std::size_t at, unsigned long value) { bytes.replace(at, 4, Be32(value)); }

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
    Maps, DamagedForkTest,
    ::testing::Values(
        Damage{"MapOffsetPastTheEnd", [](ForkLayout& f) { Put32(f.bytes, 4, 0xFFFFFFF0); }},
        Damage{"MapOffsetAtTheEnd", [](ForkLayout& f) { Put32(f.bytes, 4, static_cast<unsigned long>(f.bytes.size())); }},
        Damage{"DataOffsetPastTheEnd", [](ForkLayout& f) { Put32(f.bytes, 0, 0xFFFFFFFF); }},
        Damage{"TypeListPastTheEnd", [](ForkLayout& f) { Put16(f.bytes, f.mapOffset + 24, 0xFFFF); }},
        Damage{"NoTypes", [](ForkLayout& f) { Put16(f.bytes, f.typeList, 0xFFFF); }},
        Damage{"HugeTypeCountPastTheEnd",
               [](ForkLayout& f) {
                   Put16(f.bytes, f.typeList, 0xFFFE);
                   f.bytes.replace(f.typeList + 2, 4, "PICT");  // the wanted type is not among those present
               }},
        Damage{"RefListPastTheEnd", [](ForkLayout& f) { Put16(f.bytes, f.typeList + 2 + 6, 0xFFF0); }},
        Damage{"RefListPointsAtTheTypeList", [](ForkLayout& f) { Put16(f.bytes, f.typeList + 2 + 6, 0); }},
        Damage{"HugeRefCountPastTheEnd",
               [](ForkLayout& f) {
                   Put16(f.bytes, f.typeList + 2 + 4, 0xFFFF);
                   Put16(f.bytes, f.typeList + 10, 1);  // the one reference now has another id
               }},
        Damage{"DataPastTheEnd", [](ForkLayout& f) { f.bytes.replace(f.typeList + 10 + 5, 3, "\xFF\xFF\xF0"); }},
        Damage{"DataSizePastTheEnd", [](ForkLayout& f) { Put32(f.bytes, 256, 0xFFFFFFFF); }},
        Damage{"DataSizeOneTooMany",
               [](ForkLayout& f) {
                   // The data is the last thing before the map: make the map
                   // start right after a size that claims everything.
                   Put32(f.bytes, 256, static_cast<unsigned long>(f.bytes.size() - 256 - 4 + 1));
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

TEST(AppleDoubleTest, ParsesTheForkAndTheFinderInfo) {
    const std::string fork = BuildFork({{"8BIM", 1058, kExif}}).bytes;
    const std::string info = FinderInfoBytes("JPEG", "8BIM", 0x0100);
    const auto parsed = AppleDouble::Parse(BuildAppleDouble({{9, info}, {2, fork}, {3, "real name"}}));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->finderInfo, info);
    EXPECT_EQ(parsed->resourceFork, fork);
    EXPECT_EQ(parsed->TypeCode(), "JPEG");
    EXPECT_FALSE(parsed->IsAlias());
    EXPECT_EQ(ResourceFork(parsed->resourceFork).GetResource("8BIM", 1058), kExif);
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
        AppleDouble ad;
        ad.finderInfo = c.info;
        EXPECT_EQ(ad.TypeCode(), c.type);
        EXPECT_EQ(ad.IsAlias(), c.alias);
    }
}

TEST(AppleDoubleTest, NotAnAppleDoubleFile) {
    std::string appleSingle = BuildAppleDouble({{9, FinderInfoBytes("TEXT", "ttxt", 0)}});
    appleSingle[3] = '\x00';  // 00 05 16 00 is AppleSingle
    for (const std::string& bytes : {std::string(), std::string("\x00\x05\x16", 3), appleSingle,
                                     std::string("plain text file"), std::string(26, '\0')}) {
        EXPECT_FALSE(AppleDouble::Parse(bytes).has_value());
    }
    // The header alone, without the entry count, is no AppleDouble file.
    EXPECT_FALSE(AppleDouble::Parse(Be32(0x00051607) + Be32(0x00020000)).has_value());
}

TEST(AppleDoubleTest, DamagedEntriesCountAsAbsent) {
    const std::string info = FinderInfoBytes("TEXT", "ttxt", 0);
    std::string bytes = BuildAppleDouble({{9, info}, {2, "fork bytes"}});
    // The fork entry (the second) claims one byte more than there is.
    const std::size_t forkLength = 26 + 12 + 8;
    Put32(bytes, forkLength, 11);
    auto parsed = AppleDouble::Parse(bytes);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->finderInfo, info);
    EXPECT_EQ(parsed->resourceFork, "");

    // An offset far past the end.
    Put32(bytes, 26 + 4, 0xFFFFFFF0);
    parsed = AppleDouble::Parse(bytes);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->finderInfo, "");

    // An entry count far larger than the entries present: the walk stops at
    // the end of the bytes.
    std::string many = BuildAppleDouble({{2, "fork"}});
    Put16(many, 24, 0xFFFF);
    parsed = AppleDouble::Parse(many);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->resourceFork, "fork");
    EXPECT_EQ(parsed->finderInfo, "");
}

TEST(AppleDoubleTest, EveryTruncationParsesSafely) {
    const std::string fork = BuildFork({{"8BIM", 1058, kExif}}).bytes;
    const std::string info = FinderInfoBytes("JPEG", "8BIM", 0x8000);
    const std::string whole = BuildAppleDouble({{9, info}, {2, fork}});
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        const auto parsed = AppleDouble::Parse(std::string_view(whole).substr(0, cut));
        if (cut < 26) {
            EXPECT_FALSE(parsed.has_value()) << cut;
            continue;
        }
        ASSERT_TRUE(parsed.has_value()) << cut;
        EXPECT_TRUE(parsed->finderInfo.empty() || parsed->finderInfo == info) << cut;
        EXPECT_TRUE(parsed->resourceFork.empty() || parsed->resourceFork == fork) << cut;
    }
    EXPECT_EQ(AppleDouble::Parse(whole)->resourceFork, fork);
}

}  // namespace
}  // namespace velmora::metadata
