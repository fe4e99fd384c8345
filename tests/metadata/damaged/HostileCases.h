// The crafted hostile pictures, each with the record or message it must
// give: sizes and counts that claim far more than the file holds, walks
// that could go round forever, offsets that point anywhere.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ContainerBuilder.h"
#include "HostileSupport.h"
#include "metadata/ReadExif.h"

namespace velmora::hostile {

struct File {
    std::string name;
    std::string bytes;
};

struct HostileCase {
    std::string name;
    std::function<std::vector<File>()> build;  // the picture comes first
    Expected expected;
};

// What OrdinaryTiff() reads as.
inline void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

inline std::vector<std::pair<std::string, Value>> OrdinaryValues() {
    return {{"Manufacturer", std::string("Canon")},
            {"Model", std::string("Canon EOS 20D")},
            {"Shutter Speed", 0.004},
            {"Aperture", 5.6},
            {"ISO Rating", 200.0},
            {"Focal Length", 50.0}};
}

inline std::vector<File> One(std::string name, std::string bytes) { return {{std::move(name), std::move(bytes)}}; }

// --- directory walks ------------------------------------------------------

// IFD0 and the EXIF directory both claim 65,535 entries; the file ends
// after the few that are there.
inline std::vector<File> DirectoryCountsPastEnd() {
    TiffBlock t(true);
    const auto make = t.Text("Canon");
    const auto model = t.Text("PowerShot");
    const auto fnumber = t.RationalValue(28, 10);
    const auto exif = t.Directory({t.RationalAt(33437, fnumber), t.Short(34855, 400)}, 65535, false);
    t.SetIfd0(t.Directory({t.TextAt(271, 6, make), t.ExifPointerAt(exif), t.TextAt(272, 10, model)}, 65535, false));
    return One("counts.tif", t.Build());
}

// The EXIF pointer points at IFD0 itself: the EXIF walk reads IFD0's
// entries, none of which it knows, and does not follow the pointer again.
inline std::vector<File> PointerToItself() {
    TiffBlock t(false);
    const auto make = t.Text("NIKON");
    const auto model = t.Text("E4500");
    const auto ifd0 = t.NextOffset();
    t.SetIfd0(t.Directory({t.TextAt(271, 6, make), t.ExifPointerAt(ifd0), t.TextAt(272, 6, model)}));
    return One("self.tif", t.Build());
}

// The same EXIF directory three times over: read as if once.
inline std::vector<File> RepeatedPointer() {
    TiffBlock t(true);
    const auto make = t.Text("Canon");
    const auto fnumber = t.RationalValue(4, 1);
    const auto exif = t.Directory({t.RationalAt(33437, fnumber), t.Short(34855, 100)});
    t.SetIfd0(
        t.Directory({t.ExifPointerAt(exif), t.TextAt(271, 6, make), t.ExifPointerAt(exif), t.ExifPointerAt(exif)}));
    return One("repeated.tif", t.Build());
}

// Two EXIF directories, walked A, B, A: each walk stores what it reads, so
// the last walk of A decides the ISO rating.
inline std::vector<File> PointersABA() {
    TiffBlock t(true);
    const auto fnumber = t.RationalValue(4, 1);
    const auto a = t.Directory({t.RationalAt(33437, fnumber), t.Short(34855, 100)});
    const auto b = t.Directory({t.Short(34855, 200)});
    t.SetIfd0(t.Directory({t.ExifPointerAt(a), t.ExifPointerAt(b), t.ExifPointerAt(a)}));
    return One("aba.tif", t.Build());
}

// 65,534 EXIF pointers, each to a "directory" that starts inside IFD0 and
// claims 65,535 entries that run to the end of the file: billions of
// entries if every walk went its full length. None of them is a tag of the
// EXIF table, so the record holds IFD0's Make and zeros.
inline std::vector<File> QuadraticPointers() {
    TiffBlock t(true);
    const auto make = t.Text("Canon");
    const std::uint32_t ifd0 = t.NextOffset();
    std::vector<IfdEntry> entries{t.TextAt(271, 6, make)};
    for (std::uint32_t i = 1; i < 65535; ++i) {
        // The entry's type field (0xFFFF) is the count of the directory
        // that the pointer names; its own count field is 0, read as tag 0
        // by the walks that start 4 bytes off.
        const std::uint32_t entryStart = ifd0 + 2 + 12 * i;
        entries.push_back(t.Field(34665, 0xFFFF, 0, entryStart + 2));
    }
    t.SetIfd0(t.Directory(entries, std::nullopt, false));
    return One("quadratic.tif", t.Build());
}

// 65,535 EXIF pointers, each to its own place in a run of FF bytes: every
// place reads as a directory of 65,535 entries of a tag that nothing reads.
inline std::vector<File> PointersIntoARunOfFF() {
    TiffBlock t(true);
    const std::uint32_t region = t.NextOffset() + 2 + 12 * 65535 + 4;
    std::vector<IfdEntry> entries;
    for (std::uint32_t k = 0; k < 65535; ++k) entries.push_back(t.ExifPointerAt(region + 2 * k));
    t.SetIfd0(t.Directory(entries));
    t.Raw(std::string(2 * 65535 + 12 * 65535 + 16, '\xFF'));
    return One("ff-run.tif", t.Build());
}

// An EXIF directory of 65,535 entries, the last one ISO, and IFD0 pointing
// at it 65,535 times: the directory is read, and the read ends.
inline std::vector<File> RepeatedPointerToABigDirectory() {
    TiffBlock t(true);
    std::vector<IfdEntry> unknown(65534, t.Short(0x1234, 0));
    unknown.push_back(t.Short(34855, 640));
    const auto exif = t.Directory(unknown);
    t.SetIfd0(t.Directory(std::vector<IfdEntry>(65535, t.ExifPointerAt(exif))));
    return One("repeat-big.tif", t.Build());
}

// 65,534 Software entries, each claiming 4 GiB from offset 8: the text is
// what the file holds from there on, its closing NUL bytes trimmed.
inline std::string ManyHugeTextsBytes() {
    TiffBlock t(true);
    std::vector<IfdEntry> entries(65534, t.TextAt(305, 0xFFFFFFFF, 8));
    entries.push_back(t.ExifPointerAt(0));
    t.SetIfd0(t.Directory(entries));
    return t.Build();
}

// Every value of either directory lies far past the end: texts, rationals,
// APEX values of either sign read as nothing; the ISO rating in the entry
// itself is read.
inline std::vector<File> OffsetsPastEnd() {
    TiffBlock t(true);
    constexpr std::uint32_t kFar = 0xFFFFFFF0;
    const auto exif = t.Directory({t.RationalAt(33434, kFar),
                                   t.Field(37377, kSRational, 1, kFar),
                                   t.RationalAt(37378, kFar),
                                   t.TextAt(36867, 20, kFar),
                                   t.Short(34855, 200)});
    t.SetIfd0(t.Directory(
        {t.TextAt(271, 50, kFar), t.RationalAt(282, kFar), t.TextAt(305, 0xFFFFFFFF, kFar), t.ExifPointerAt(exif)}));
    return One("far.jpg", Jpeg(t.Build()));
}

// IFD0 claims 65,535 entries; the data stop after two and a half of them.
inline std::vector<File> EntryCountBeyondTheData() {
    TiffBlock t(true);
    const std::uint32_t ifd0 = t.NextOffset();
    t.SetIfd0(t.Directory({t.ExifPointerAt(0), t.Short(274, 6)}, 65535, false));
    std::string bytes = t.Build();
    bytes += std::string("\x28\x01\x03\x00\x01\x00\x00", 7);  // ResolutionUnit, cut in its count
    EXPECT_EQ(bytes.size(), ifd0 + 2 + 24 + 7U);
    return One("count.tif", bytes);
}

// --- texts and offsets ----------------------------------------------------

// Text counts of up to 4 GiB in a short file; offsets far past the end.
inline std::vector<File> TextCountsPastEnd() {
    TiffBlock t(true);
    const auto copyright = t.Data(std::string("(c) me\0junk after the NUL", 25));
    const auto fnumber = t.RationalValue(8, 1);
    const auto exif = t.Directory({t.RationalAt(33437, fnumber)});
    const std::uint32_t ifd0 = t.NextOffset();
    const std::uint32_t software = ifd0 + 2 + 12 * 5 + 4;  // right after IFD0: the file's last bytes
    t.SetIfd0(t.Directory({
        t.TextAt(272, 0xFFFFFFFF, 0x7FFFFFF0),   // Model: 100 bytes far past the end
        t.TextAt(305, 0xFFFFFFFF, software),     // Software: 4 GiB, the rest of the file
        t.TextAt(315, 0xFFFFFFF0, 0x7FFFFFF0),   // Artist: far past the end
        t.TextAt(33432, 0xFFFFFFFF, copyright),  // Copyright: cut at its NUL
        t.ExifPointerAt(exif),
    }));
    t.Raw("Hostile Soft");
    return One("texts.tif", t.Build());
}

// Every rational of the EXIF directory points past the end of the file.
inline std::vector<File> RationalsPastEnd() {
    TiffBlock t(false);
    const auto make = t.Text("Canon");
    const auto exif = t.Directory({t.RationalAt(33434, 0x7FFFFFF8),
                                   t.RationalAt(33437, 0xFFFFFFF8),
                                   t.RationalAt(37378, 0x7FFFFFFF),
                                   t.RationalAt(37386, 0xFFFFFFFF),
                                   t.Short(34855, 64)});
    t.SetIfd0(t.Directory({t.TextAt(271, 6, make), t.ExifPointerAt(exif)}));
    return One("rationals.tif", t.Build());
}

inline std::vector<File> Ifd0PastEnd() {
    TiffBlock t(true);
    t.Data(std::string(64, 'x'));
    t.SetIfd0(0xFFFFFFF0);
    return One("ifd0.tif", t.Build());
}

inline std::vector<File> ExifPointerPastEnd() {
    TiffBlock t(true);
    const auto make = t.Text("Canon");
    t.SetIfd0(t.Directory({t.TextAt(271, 6, make), t.ExifPointerAt(0xFFFFFFF8)}));
    return One("exifptr.jpg", Jpeg(t.Build()));
}

// --- Photoshop documents --------------------------------------------------

inline std::string LittleTiff() { return OrdinaryTiff(true).Build(); }

// A resource before 1058 claims almost 4 GiB: the walk leaves the file.
inline std::vector<File> PsdHugeResourceBefore() {
    return One("huge-before.psd",
               Psd(PhotoshopResource(1005, "", std::string(16, '\0'), 0xFFFFFFF0) +
                   PhotoshopResource(1058, "", LittleTiff())));
}

// 0xFFFFFFF4 would step 12 bytes back, onto the same block, if the size
// were taken as signed: the walk must still move forward and end.
inline std::vector<File> PsdSizeThatStepsBack() {
    return One("step-back.psd",
               Psd(PhotoshopResource(1005, "", "", 0xFFFFFFF4) + PhotoshopResource(1058, "", LittleTiff())));
}

// Resource 1058 itself claims 4 GiB: the header is its first data byte.
inline std::vector<File> PsdHuge1058() {
    return One("huge-1058.psd",
               Psd(PhotoshopResource(1005, "name", "abc") + PhotoshopResource(1058, "", LittleTiff(), 0xFFFFFFFF)));
}

// The colour-mode data length points past the end of the file.
inline std::vector<File> PsdColourModePastEnd() {
    std::string psd = Psd(PhotoshopResource(1058, "", LittleTiff()));
    SetBe32(psd, 26, 0xFFFF);
    return One("colour.psd", psd);
}

// --- EPS ------------------------------------------------------------------

inline std::string BigTiff() { return OrdinaryTiff(false).Build(); }

inline std::vector<File> EpsHugeResourceBefore() {
    return One("huge-before.eps",
               EpsText(PhotoshopResource(1005, "", "abcd", 0xFFFFFFFF) + PhotoshopResource(1058, "", BigTiff())));
}

inline std::vector<File> EpsHuge1058() {
    return One("huge-1058.eps",
               EpsText(PhotoshopResource(1005, "", "abcd") + PhotoshopResource(1058, "", BigTiff(), 0xFFFFFFFF)));
}

// No end marker: up to 50,000 bytes are taken, here the rest of the file.
inline std::vector<File> EpsWithoutEnd() {
    std::string eps = EpsText(PhotoshopResource(1058, "", BigTiff()), "\r\n");
    const std::string end = "%EndPhotoshop\r\n";
    eps.erase(eps.find(end), end.size());
    return One("no-end.eps", eps);
}

// The end marker comes before the first signature.
inline std::vector<File> EpsEndBeforeBlock() {
    std::string eps = EpsText(PhotoshopResource(1058, "", BigTiff()));
    eps.insert(eps.find('\n') + 1, "%EndPhotoshop\n");
    return One("end-first.eps", eps);
}

// The DOS EPS header puts the PostScript text almost 4 GiB in.
inline std::vector<File> DosEpsOffsetPastEnd() {
    std::string eps = DosEps(EpsText(PhotoshopResource(1058, "", BigTiff()), "\r\n"));
    SetLe32(eps, 4, 0xFFFFFFF0);
    return One("far.eps", eps);
}

// The DOS EPS header puts the PostScript text at the file's last 3 bytes.
inline std::vector<File> DosEpsOffsetAtEnd() {
    const std::string ps = EpsText(PhotoshopResource(1058, "", BigTiff()), "\r\n");
    std::string eps = DosEps(ps);
    SetLe32(eps, 4, 30 + ps.size() - 3);
    return One("tail.eps", eps);
}

// --- resource forks -------------------------------------------------------

// The JPEG's own EXIF data gives the record whenever the companion's fork
// has no usable resource 1058.
inline std::vector<File> WithCompanion(const std::string& companion) {
    return {{"fork.jpg", Jpeg(LittleTiff())}, {"._fork.jpg", companion}};
}

// A map whose type list claims 65,535 types and whose reference list lies
// on the type list itself.
inline std::vector<File> ForkMapIntoItself() {
    ForkLayout fork = BuildFork({{"8BIM", 1058, "never reached"}});
    SetBe16(fork.bytes, fork.typeList, 0xFFFE);     // 65,535 types
    SetBe16(fork.bytes, fork.typeList + 2 + 6, 0);  // references at the type list itself
    return WithCompanion(BuildAppleDouble({{2, fork.bytes}}));
}

// 65,535 types, all "8BIM", all pointing at the same 65,535 references
// (none of id 1058), which lie over the type list itself.
inline std::vector<File> ForkTypesRepeated() {
    return WithCompanion(BuildAppleDouble({{2, ForkOfMap(RepeatedTypeMap())}}));
}

// Resource 1058 claims 4 GiB of data in a short fork.
inline std::vector<File> ForkResourceTooLong() {
    const std::string fork = BuildFork({{"8BIM", 1058, BigTiff(), 0xFFFFFFFF}}).bytes;
    return WithCompanion(BuildAppleDouble({{9, std::string(32, '\0')}, {2, fork}}));
}

// The AppleDouble entry of the fork claims 4 GiB; its entry count 65,535.
inline std::vector<File> AppleDoubleEntryTooLong() {
    std::string companion = BuildAppleDouble({{2, BuildFork({{"8BIM", 1058, BigTiff()}}).bytes, 0xFFFFFFFF}});
    SetBe16(companion, 24, 0xFFFF);
    return WithCompanion(companion);
}

// The companion's data offset points past the end of the fork.
inline std::vector<File> ForkDataOffsetPastEnd() {
    std::string fork = BuildFork({{"8BIM", 1058, BigTiff()}}).bytes;
    SetBe32(fork, 0, 0xFFFFFF00);
    return WithCompanion(BuildAppleDouble({{2, fork}}));
}

// The sound case beside them: the fork's resource wins over the JPEG.
inline std::vector<File> ForkSound() {
    TiffBlock t(false);
    const auto model = t.Text("Fork Model");
    const auto exif = t.Directory({t.Short(34855, 1600)});
    t.SetIfd0(t.Directory({t.TextAt(272, 11, model), t.ExifPointerAt(exif)}));
    return WithCompanion(BuildAppleDouble({{2, BuildFork({{"ICN#", 128, "icon"}, {"8BIM", 1058, t.Build()}}).bytes}}));
}

// --- HEIF items -----------------------------------------------------------

// 65,535 items of 65,535 extents each in an iloc whose fields all take no
// byte, the EXIF item last: each of its extents is the whole file.
inline std::vector<File> HeifEmptyExtents() {
    return One("extents.heic", containers::HeifOfEmptyExtents(0, 0, 65535, 65535, containers::ExifItem(LittleTiff())));
}

// The EXIF item in 65,535 one-byte extents that alternate between the start
// of mdat and the end of the file, 128 KiB apart.
inline std::vector<File> HeifAlternatingExtents() {
    return One("alternating.heic",
               containers::HeifOfAlternatingExtents(containers::ExifItem(LittleTiff()), 65535, 128 * 1024));
}

// 14,563 extents that take no byte of iloc, each the EXIF item of 1,152
// bytes at the end of the file: 16 MB joined from a file of 1,250 bytes.
inline std::vector<File> HeifRepeatedTail() {
    std::string item = containers::ExifItem(LittleTiff());
    item.resize(1152, '\0');
    return One("tail.heic", containers::HeifOfEmptyExtents(1, 4, 1, 14563, item));
}

inline std::vector<HostileCase> Cases() {
    const Expected ordinary = Success(OrdinaryValues());
    return {
        {"DirectoryCountsPastEnd",
         DirectoryCountsPastEnd,
         Success({{"Manufacturer", std::string("Canon")},
                  {"Model", std::string("PowerShot")},
                  {"Aperture", 2.8},
                  {"ISO Rating", 400.0}})},
        {"PointerToItself",
         PointerToItself,
         Success({{"Manufacturer", std::string("NIKON")}, {"Model", std::string("E4500")}})},
        {"RepeatedPointer",
         RepeatedPointer,
         Success({{"Manufacturer", std::string("Canon")}, {"Aperture", 4.0}, {"ISO Rating", 100.0}})},
        {"PointersABA", PointersABA, Success({{"Aperture", 4.0}, {"ISO Rating", 100.0}})},
        {"QuadraticPointers", QuadraticPointers, Success({{"Manufacturer", std::string("Canon")}})},
        {"PointersIntoARunOfFF", PointersIntoARunOfFF, Success()},
        {"RepeatedPointerToABigDirectory", RepeatedPointerToABigDirectory, Success({{"ISO Rating", 640.0}})},
        {"ManyHugeTexts",
         [] { return One("texts.tif", ManyHugeTextsBytes()); },
         Success({{"Software",
                   [] {
                       const std::string tiff = ManyHugeTextsBytes();
                       return tiff.substr(8, tiff.find_last_not_of('\0') + 1 - 8);
                   }()}})},
        {"OffsetsPastEnd", OffsetsPastEnd, Success({{"ISO Rating", 200.0}})},
        {"EntryCountBeyondTheData", EntryCountBeyondTheData, Success({{"Orientation", std::string("Right top")}})},
        {"TextCountsPastEnd",
         TextCountsPastEnd,
         Success({{"Software", std::string("Hostile Soft")}, {"Copyright", std::string("(c) me")}, {"Aperture", 8.0}})},
        {"RationalsPastEnd", RationalsPastEnd, Success({{"Manufacturer", std::string("Canon")}, {"ISO Rating", 64.0}})},
        {"Ifd0PastEnd", Ifd0PastEnd, Failure(metadata::ReadError::NoExif)},
        {"ExifPointerPastEnd", ExifPointerPastEnd, Success({{"Manufacturer", std::string("Canon")}})},
        {"PsdHugeResourceBefore", PsdHugeResourceBefore, Failure(metadata::ReadError::NoExif)},
        {"PsdSizeThatStepsBack", PsdSizeThatStepsBack, Failure(metadata::ReadError::NoExif)},
        {"PsdHuge1058", PsdHuge1058, ordinary},
        {"PsdColourModePastEnd", PsdColourModePastEnd, Failure(metadata::ReadError::NoExif)},
        {"EpsHugeResourceBefore", EpsHugeResourceBefore, Failure(metadata::ReadError::NoExif)},
        {"EpsHuge1058", EpsHuge1058, ordinary},
        {"EpsWithoutEnd", EpsWithoutEnd, ordinary},
        {"EpsEndBeforeBlock", EpsEndBeforeBlock, Failure(metadata::ReadError::NoExif)},
        {"DosEpsOffsetPastEnd", DosEpsOffsetPastEnd, Failure(metadata::ReadError::NoExif)},
        {"DosEpsOffsetAtEnd", DosEpsOffsetAtEnd, Failure(metadata::ReadError::NoExif)},
        {"ForkMapIntoItself", ForkMapIntoItself, ordinary},
        {"ForkTypesRepeated", ForkTypesRepeated, ordinary},
        {"ForkResourceTooLong", ForkResourceTooLong, ordinary},
        {"AppleDoubleEntryTooLong", AppleDoubleEntryTooLong, ordinary},
        {"ForkDataOffsetPastEnd", ForkDataOffsetPastEnd, ordinary},
        {"ForkSound", ForkSound, Success({{"Model", std::string("Fork Model")}, {"ISO Rating", 1600.0}})},
        {"HeifEmptyExtents", HeifEmptyExtents, Failure(metadata::ReadError::NoExif)},
        {"HeifAlternatingExtents", HeifAlternatingExtents, ordinary},
        {"HeifRepeatedTail", HeifRepeatedTail, Failure(metadata::ReadError::NoExif)},
    };
}

}  // namespace velmora::hostile
