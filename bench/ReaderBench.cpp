// How fast the metadata reader turns a picture into its record, against the
// floor (open the file, read its first 64 KiB, close) and against two general
// EXIF libraries, libexiv2 and libexif, over the same pictures in the page
// cache. Every iteration reads each picture once. After the runs the program
// prints the median time per file of each reader and its ratio to the floor.
//
//   velmora-bench-reader [--per_picture] [benchmark flags] [PICTURE_OR_FOLDER...]
//
// --per_picture adds a benchmark per reader and picture (READER/FILE NAME),
// to see which pictures cost a reader most.
//
//   velmora-bench-reader --passes=N --reader=NAME [PICTURE_OR_FOLDER...]
//
// reads the pictures N times with one reader and nothing else (no
// benchmark): a fixed amount of work for a profiler or an instruction
// counter such as callgrind.
//
// Without pictures on the command line it takes VELMORA_BENCH_PICTURES (files
// or folders separated by ':'), else the test fixtures. From a folder it takes
// the *.jpg, *.jpeg, *.tif and *.tiff files.
//
// Beside them, side by side in the same run: the reader on a HEIC
// (VELMORA_BENCH_HEIC, else the phone's HEIC of the test fixtures) and on a
// JPEG that carries the same EXIF block (written by this program from the
// HEIC's block), with the read calls and bytes each read costs
// (/proc/self/io).
//
// And hostile HEIFs written by this program, read beside that JPEG: an iloc
// box of 1 MiB whose fields all take no byte, listing 104,857 items of
// 65,535 extents each (h_hostile_iloc), and an EXIF item in 65,535 one-byte
// extents that jump between the start and the end of the file
// (h_hostile_extents). The summary gives each one's time against the
// JPEG's: a walk costs in proportion to the bytes it reads, whatever the
// counts claim.

#include <benchmark/benchmark.h>

#include <exiv2/exiv2.hpp>
#include <libexif/exif-data.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/BinaryStream.h"
#include "metadata/FileRef.h"
#include "metadata/ReadExif.h"
#include "metadata/MetadataRecord.h"
#include "metadata/containers/ContainerExif.h"

// The builders of the tests' container files (headers only).
#include "ContainerBuilder.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kHeadBytes = 65536;

struct Picture {
    std::string path;
    std::uintmax_t size = 0;
};

std::vector<Picture>& Pictures() {
    static std::vector<Picture> pictures;
    return pictures;
}

bool IsPictureName(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(
        ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".jpg" || ext == ".jpeg" || ext == ".tif" || ext == ".tiff";
}

void AddPictures(const fs::path& where, std::vector<Picture>& out) {
    std::error_code ec;
    if (fs::is_directory(where, ec)) {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(where, ec)) {
            if (entry.is_regular_file(ec) && IsPictureName(entry.path())) found.push_back(entry.path());
        }
        std::sort(found.begin(), found.end());
        for (const auto& path : found) out.push_back({path.string(), fs::file_size(path, ec)});
    } else if (fs::is_regular_file(where, ec)) {
        out.push_back({where.string(), fs::file_size(where, ec)});
    } else {
        std::fprintf(stderr, "velmora-bench-reader: no picture at %s\n", where.string().c_str());
    }
}

std::vector<std::string> SplitList(std::string_view list) {
    std::vector<std::string> parts;
    while (!list.empty()) {
        const auto colon = list.find(':');
        const auto part = list.substr(0, colon);
        if (!part.empty()) parts.emplace_back(part);
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    return parts;
}

// Reads every picture once so that all of them sit in the page cache.
void WarmPageCache(const std::vector<Picture>& pictures) {
    std::vector<char> buffer(1 << 16);
    for (const auto& picture : pictures) {
        std::ifstream in(picture.path, std::ios::binary);
        while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
        }
    }
}

// (a) The floor: what any reader of a file's head pays. One read call: on a
// regular file a short read means the end of the file.
std::size_t ReadHead(const std::string& path) {
    static std::array<char, kHeadBytes> buffer;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    ::close(fd);
    benchmark::DoNotOptimize(buffer.data());
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

// The look-up of the AppleDouble companion "._NAME", as the reader makes
// it: one stat, which nearly always finds nothing.
void LookUpCompanion(const std::string& path) {
    const std::size_t name = path.rfind('/') + 1;  // 0 when there is no folder
    const std::string companion = path.substr(0, name) + "._" + path.substr(name);
    struct stat info {};
    benchmark::DoNotOptimize(::stat(companion.c_str(), &info));
}

// (a2) What any reader that looks for the AppleDouble companion "._NAME"
// pays on top of the floor: the companion's look-up, which nearly always
// finds nothing.
std::size_t ReadHeadAndCompanion(const std::string& path) {
    static std::array<char, kHeadBytes> buffer;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    LookUpCompanion(path);
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    ::close(fd);
    benchmark::DoNotOptimize(buffer.data());
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

// (a3) The reader's own system calls and nothing else, for a picture whose
// EXIF data lies in its first 8 KiB: open, a first read of 8 KiB, the
// companion's stat, close. (The file's length, fstat, is asked for only
// when a read goes beyond those bytes.) No reader that looks for the
// companion can go below this; what the reader (b) takes beyond it is its
// own work.
std::size_t ReadCallsOfTheReader(const std::string& path) {
    static std::array<char, 8 * 1024> buffer;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), 0);
    LookUpCompanion(path);
    ::close(fd);
    benchmark::DoNotOptimize(buffer.data());
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

// (b) The whole reader: file checks, type detection, resource-fork look-up,
// the directory walk and the record.
std::size_t ReadWithVelmora(const std::string& path) {
    const velmora::metadata::FileRef file{fs::path(path)};
    const velmora::metadata::ReadResult read = velmora::metadata::ReadExif(file);
    benchmark::DoNotOptimize(&read);
    return read.Failed() ? 0 : read.values.model.size() + 1;
}

// (c) libexiv2.
std::size_t ReadWithExiv2(const std::string& path) {
    try {
        auto image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        return static_cast<std::size_t>(image->exifData().count());
    } catch (const std::exception&) {
        return 0;
    }
}

// (d) libexif.
std::size_t ReadWithLibexif(const std::string& path) {
    ExifData* data = exif_data_new_from_file(path.c_str());
    if (data == nullptr) return 0;
    std::size_t entries = 0;
    for (const ExifContent* content : data->ifd) entries += content->count;
    exif_data_unref(data);
    return entries;
}

using ReadFn = std::size_t (*)(const std::string&);

// ---------------------------------------------------------------------------
// A HEIC, and the hostile HEIFs, against a JPEG with the same EXIF block.

struct HeicPair {
    std::string heic;
    std::string jpeg;  // written next to nothing else, in a folder of its own
    fs::path folder;
    std::string hostileIloc;  // the hostile HEIFs, in the same folder
    std::string hostileExtents;
};

HeicPair& Pair() {
    static HeicPair pair;
    return pair;
}

// Read calls and bytes read by this process so far, from /proc/self/io;
// negative where the system does not tell.
struct IoCount {
    double calls = -1;
    double bytes = -1;
};

IoCount ProcessIo() {
    IoCount io;
    std::ifstream in("/proc/self/io");
    std::string key;
    double value = 0;
    while (in >> key >> value) {
        if (key == "syscr:") io.calls = value;
        if (key == "rchar:") io.bytes = value;
    }
    return io;
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The HEIC's TIFF block; empty when it has none.
std::string TiffBlockOf(const std::string& heic) {
    using namespace velmora::metadata;
    auto stream = BinaryStream::OpenAsBinaryFile(heic);
    if (!stream) return {};
    const containers::ContainerExif found = containers::FindContainerExif(*stream);
    if (found.route != containers::Route::Tiff) return {};
    std::string tiff = found.block.bytes;
    if (!found.block.held) {
        stream->SetPosition(found.block.offset);
        tiff = stream->Read(found.block.length);
    }
    stream->Close();
    return tiff;
}

// The JPEG twin of a HEIC: start of image, an APP1 segment with "Exif" 00 00
// and the HEIC's TIFF block, end of image. False when the HEIC has no EXIF
// block or one too large for a JPEG segment.
bool WriteJpegTwin(const std::string& tiff, const fs::path& jpeg) {
    const std::size_t segment = 2 + 6 + tiff.size();
    if (tiff.empty() || segment > 0xFFFF) return false;
    std::string bytes = "\xFF\xD8\xFF\xE1";
    bytes.push_back(static_cast<char>(segment >> 8));
    bytes.push_back(static_cast<char>(segment & 0xFF));
    bytes.append("Exif\0\0", 6);
    bytes += tiff;
    bytes += "\xFF\xD9";
    return WriteFile(jpeg, bytes);
}

// The hostile HEIFs beside the twin, with the same TIFF block as their EXIF
// item.
void WriteHostileHeifs(const std::string& tiff, HeicPair& pair) {
    namespace built = velmora::testing::containers;
    const std::string item = built::ExifItem(tiff);
    pair.hostileIloc = (pair.folder / "hostile-iloc.heic").string();
    pair.hostileExtents = (pair.folder / "hostile-extents.heic").string();
    WriteFile(pair.hostileIloc, built::HeifOfEmptyExtents(2, 0, 104857, 65535, item));
    WriteFile(pair.hostileExtents, built::HeifOfAlternatingExtents(item, 65535, 128 * 1024));
}

// The reader on one file, with the read calls and bytes of each read.
void RunWithIo(benchmark::State& state, const std::string* path) {
    std::size_t sink = 0;
    const IoCount before = ProcessIo();
    for (auto _ : state) sink += ReadWithVelmora(*path);
    const IoCount after = ProcessIo();
    benchmark::DoNotOptimize(sink);
    const auto runs = static_cast<double>(state.iterations());
    if (before.calls >= 0 && after.calls >= 0 && runs > 0) {
        // The two /proc reads themselves count a few calls: spread over
        // thousands of iterations they vanish.
        state.counters["read_calls"] = (after.calls - before.calls) / runs;
        state.counters["bytes_read"] = (after.bytes - before.bytes) / runs;
    }
    std::error_code ec;
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(*path, ec));
}

void RunOnePicture(benchmark::State& state, ReadFn read, std::size_t index) {
    const std::string& path = Pictures()[index].path;
    std::size_t sink = 0;
    for (auto _ : state) sink += read(path);
    benchmark::DoNotOptimize(sink);
}

void RunOverPictures(benchmark::State& state, ReadFn read) {
    const auto& pictures = Pictures();
    std::size_t sink = 0;
    for (auto _ : state) {
        for (const auto& picture : pictures) sink += read(picture.path);
    }
    benchmark::DoNotOptimize(sink);
    const auto files = static_cast<std::int64_t>(pictures.size());
    state.SetItemsProcessed(state.iterations() * files);
    state.counters["files"] = static_cast<double>(files);
    state.counters["per_file"] = benchmark::Counter(
        static_cast<double>(files), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

struct Reader {
    const char* name;
    const char* what;
    ReadFn read;
};

constexpr std::array<Reader, 6> kReaders{{
    {"a_floor", "open, read 64 KiB, close", ReadHead},
    {"a2_floor_fork", "the floor + look-up of ._NAME", ReadHeadAndCompanion},
    {"a3_reader_calls", "open, read 8 KiB, stat of ._NAME, close", ReadCallsOfTheReader},
    {"b_velmora", "velmora ReadExif", ReadWithVelmora},
    {"c_libexiv2", "Exiv2 ImageFactory::open + readMetadata", ReadWithExiv2},
    {"d_libexif", "libexif exif_data_new_from_file", ReadWithLibexif},
}};

// Keeps every run's time per file, to print the medians and ratios at the end.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal (a reporter of our own does not follow
    // --benchmark_color).
    CollectingReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
            const std::string& name = run.run_name.function_name;
            if (name.starts_with("h_")) {
                const double ns = run.real_accumulated_time / static_cast<double>(run.iterations) * 1e9;
                pair_[name].ns.push_back(ns);
                for (const char* counter : {"read_calls", "bytes_read", "file_bytes"}) {
                    const auto it = run.counters.find(counter);
                    if (it != run.counters.end()) pair_[name].counters[counter] = it->second.value;
                }
                continue;
            }
            if (name.find('/') != std::string::npos) continue;  // one picture
            const double files = static_cast<double>(Pictures().size());
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            nsPerFile_[run.run_name.function_name].push_back(seconds * 1e9 / files);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintSummary() const {
        const double floor = Median("a_floor");
        const double floorMin = Count("a_floor") ? Min("a_floor") : 0.0;
        std::printf("\n%zu pictures. Time per file over %zu run(s) each, median and best; ratios to the floor (a):\n",
                    Pictures().size(),
                    Count("a_floor"));
        std::printf("  %-14s %10s %10s %8s %8s   %s\n", "reader", "ns/file", "best", "ratio", "best", "what");
        for (const auto& reader : kReaders) {
            if (Count(reader.name) == 0) continue;
            const double median = Median(reader.name);
            const double best = Min(reader.name);
            std::printf("  %-14s %10.0f %10.0f %7.2fx %7.2fx   %s\n",
                        reader.name,
                        median,
                        best,
                        floor > 0 ? median / floor : 0.0,
                        floorMin > 0 ? best / floorMin : 0.0,
                        reader.what);
        }
        if (floor > 0 && Count("b_velmora") > 0 && Count("c_libexiv2") > 0 && Count("d_libexif") > 0) {
            const double velmora = Median("b_velmora");
            std::printf("  velmora is %.1fx faster than libexif and %.1fx faster than libexiv2\n",
                        Median("d_libexif") / velmora,
                        Median("c_libexiv2") / velmora);
        }
        const auto heic = pair_.find("h_heic");
        const auto jpeg = pair_.find("h_jpeg_twin");
        if (heic != pair_.end() && jpeg != pair_.end()) {
            std::printf(
                "\nA HEIC and the hostile HEIFs against a JPEG with the same EXIF block (velmora ReadExif), "
                "median over %zu run(s):\n",
                heic->second.ns.size());
            std::printf("  %-16s %12s %10s %11s %11s\n", "file", "bytes", "ns/read", "read calls", "bytes read");
            for (const auto& [name, runs] : pair_) {
                std::printf("  %-16s %12.0f %10.0f %11.1f %11.0f\n",
                            name.c_str() + 2,
                            runs.Counter("file_bytes"),
                            MedianOf(runs.ns),
                            runs.Counter("read_calls"),
                            runs.Counter("bytes_read"));
            }
            const double jpegNs = MedianOf(jpeg->second.ns);
            std::printf("  heic/jpeg time ratio: %.2fx\n", MedianOf(heic->second.ns) / jpegNs);
            // The hostile iloc of 1 MiB may cost no more than 50 reads of the
            // JPEG; the extents' file is shown beside it.
            for (const char* hostile : {"h_hostile_iloc", "h_hostile_extents"}) {
                const auto it = pair_.find(hostile);
                if (it == pair_.end()) continue;
                const double ratio = MedianOf(it->second.ns) / jpegNs;
                std::printf("  %s/jpeg time ratio: %.2fx", hostile + 2, ratio);
                if (std::string_view(hostile) == "h_hostile_iloc")
                    std::printf(" (%s 50x)", ratio <= 50 ? "within" : "OVER");
                std::printf("\n");
            }
        }
    }

private:
    std::size_t Count(const std::string& name) const {
        const auto it = nsPerFile_.find(name);
        return it == nsPerFile_.end() ? 0 : it->second.size();
    }
    double Min(const std::string& name) const {
        const auto& values = nsPerFile_.at(name);
        return *std::min_element(values.begin(), values.end());
    }
    double Median(const std::string& name) const {
        const auto it = nsPerFile_.find(name);
        if (it == nsPerFile_.end() || it->second.empty()) return 0;
        return MedianOf(it->second);
    }

    static double MedianOf(std::vector<double> values) {
        if (values.empty()) return 0;
        std::sort(values.begin(), values.end());
        const std::size_t mid = values.size() / 2;
        return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
    }

    struct PairRuns {
        std::vector<double> ns;
        std::map<std::string, double> counters;
        double Counter(const std::string& name) const {
            const auto it = counters.find(name);
            return it == counters.end() ? -1 : it->second;
        }
    };

    std::map<std::string, std::vector<double>> nsPerFile_;
    std::map<std::string, PairRuns> pair_;
};

// What each reader makes of each picture, once, so a reader that silently
// fails (and is then fast for nothing) shows.
void PrintPictures(const std::vector<Picture>& pictures) {
    std::printf("%-40s %9s  %-32s %7s %7s\n", "picture", "bytes", "velmora", "exiv2", "libexif");
    for (const auto& picture : pictures) {
        const velmora::metadata::FileRef file{fs::path(picture.path)};
        const auto read = velmora::metadata::ReadExif(file);
        std::string velmora =
            read.error ? "Error: " + std::string(velmora::metadata::Message(*read.error)) : read.values.model;
        if (velmora.size() > 32) velmora.resize(32);
        std::printf("%-40s %9ju  %-32s %7zu %7zu\n",
                    fs::path(picture.path).filename().string().c_str(),
                    picture.size,
                    velmora.c_str(),
                    ReadWithExiv2(picture.path),
                    ReadWithLibexif(picture.path));
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    // Defaults that later flags on the command line override: several
    // repetitions, interleaved, so that a noisy moment hits all readers alike.
    bool perPicture = false;
    long passes = -1;
    std::string onlyReader;
    std::vector<char*> args{argv[0]};
    std::string repetitions = "--benchmark_repetitions=5";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string minTime = "--benchmark_min_time=0.2";
    args.push_back(repetitions.data());
    args.push_back(interleave.data());
    args.push_back(minTime.data());
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--per_picture") {
            perPicture = true;
        } else if (arg.starts_with("--passes=")) {
            passes = std::strtol(argv[i] + 9, nullptr, 10);
        } else if (arg.starts_with("--reader=")) {
            onlyReader = std::string(arg.substr(9));
        } else {
            args.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());

    auto& pictures = Pictures();
    for (int i = 1; i < count; ++i) AddPictures(args[static_cast<std::size_t>(i)], pictures);
    if (count <= 1) {
        const char* list = std::getenv("VELMORA_BENCH_PICTURES");
        if (list != nullptr && *list != '\0') {
            for (const auto& part : SplitList(list)) AddPictures(part, pictures);
        } else {
            AddPictures(VELMORA_BENCH_DEFAULT_PICTURES, pictures);
        }
    }
    if (pictures.empty()) {
        std::fprintf(stderr, "velmora-bench-reader: no pictures to read\n");
        return 2;
    }

    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    if (passes >= 0) {
        const auto reader =
            std::find_if(kReaders.begin(), kReaders.end(), [&](const Reader& r) { return onlyReader == r.name; });
        if (reader == kReaders.end()) {
            std::fprintf(stderr, "velmora-bench-reader: --passes needs --reader= one of");
            for (const auto& r : kReaders) std::fprintf(stderr, " %s", r.name);
            std::fprintf(stderr, "\n");
            return 2;
        }
        std::size_t sink = 0;
        for (long pass = 0; pass < passes; ++pass) {
            for (const auto& picture : pictures) sink += reader->read(picture.path);
        }
        std::printf("%s: %ld passes over %zu pictures (%zu)\n", reader->name, passes, pictures.size(), sink);
        return 0;
    }
    // The HEIC and its JPEG twin.
    HeicPair& pair = Pair();
    const char* heic = std::getenv("VELMORA_BENCH_HEIC");
    pair.heic =
        heic != nullptr && *heic != '\0' ? heic : (fs::path(VELMORA_BENCH_DEFAULT_PICTURES) / "IMG_5195.HEIC").string();
    pair.folder = fs::temp_directory_path() / ("velmora-bench-twin-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::create_directories(pair.folder, ec);
    pair.jpeg = (pair.folder / "twin.jpg").string();
    const std::string tiff = TiffBlockOf(pair.heic);
    const bool havePair = WriteJpegTwin(tiff, pair.jpeg);
    if (havePair) WriteHostileHeifs(tiff, pair);
    if (!havePair)
        std::fprintf(stderr, "velmora-bench-reader: no EXIF block in %s for the HEIC runs\n", pair.heic.c_str());

    WarmPageCache(pictures);
    std::vector<Picture> shown = pictures;
    if (havePair) {
        for (const std::string* path : {&pair.heic, &pair.jpeg, &pair.hostileIloc, &pair.hostileExtents}) {
            WarmPageCache({{*path, 0}});
            shown.push_back({*path, fs::file_size(*path, ec)});
        }
    }
    PrintPictures(shown);

    for (const auto& reader : kReaders) {
        benchmark::RegisterBenchmark(reader.name, RunOverPictures, reader.read)->Unit(benchmark::kMicrosecond);
    }
    if (perPicture) {
        for (const auto& reader : kReaders) {
            for (std::size_t i = 0; i < pictures.size(); ++i) {
                const std::string name =
                    std::string(reader.name) + "/" + fs::path(pictures[i].path).filename().string();
                benchmark::RegisterBenchmark(name.c_str(), RunOnePicture, reader.read, i)
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
    if (havePair) {
        benchmark::RegisterBenchmark("h_heic", RunWithIo, &pair.heic)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("h_jpeg_twin", RunWithIo, &pair.jpeg)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("h_hostile_iloc", RunWithIo, &pair.hostileIloc)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("h_hostile_extents", RunWithIo, &pair.hostileExtents)
            ->Unit(benchmark::kMicrosecond);
    }
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    fs::remove_all(pair.folder, ec);
    return 0;
}
