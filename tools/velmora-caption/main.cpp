// velmora-caption: prints the captions that the desktop program composes,
// for scripts and batches.
//
//   velmora-caption [--bbcode] [--url BASE] [--json] [--version] [--help] FILE...
//
// Exit status 0 when every file gave a caption, 1 when any gave an error,
// 2 for bad usage.

#include <algorithm>
#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <string>
#include <string_view>
#include <vector>

#include <velmora/Version.h>

#include "JsonWriter.h"
#include "intake/CaptionComposer.h"
#include "metadata/FileRef.h"
#include "metadata/ExifReader.h"
#include "metadata/MetadataRecord.h"
#include "metadata/TextEncoding.h"

namespace {

using velmora::intake::CaptionForm;
using velmora::intake::CaptionOptions;

constexpr std::string_view kProgram = "velmora-caption";
constexpr std::string_view kUsage =
    "usage: velmora-caption [--bbcode] [--url BASE] [--json] [--version] [--help] FILE...";

// Standard output through one large buffer, written with fwrite: captions
// of many files cost one system call per buffer, not one per line.
class Output {
public:
    Output() { buffer_.reserve(kFlushAt + 4096); }
    ~Output() { Flush(); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    std::string& Text() { return buffer_; }
    void MaybeFlush() {
        if (buffer_.size() >= kFlushAt) Flush();
    }
    void Flush() {
        if (!buffer_.empty()) std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
        buffer_.clear();
        std::fflush(stdout);
    }

private:
    static constexpr std::size_t kFlushAt = 1 << 18;
    std::string buffer_;
};

void WriteError(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

int BadUsage(std::string_view reason) {
    std::string line(kProgram);
    line += ": ";
    line += reason;
    line += "; ";
    line += kUsage;
    WriteError(line);
    return 2;
}

std::string VersionLine() {
    namespace v = velmora::version;
    std::string line(kProgram);
    line += " (";
    line += v::PackageInfo;
    line += ") ";
    line += std::to_string(v::MajorVersion) + "." + std::to_string(v::MinorVersion) + "." +
            std::to_string(v::BugVersion);
    if (v::NonReleaseVersion != 0) line += " beta" + std::to_string(v::NonReleaseVersion);
    return line;
}

constexpr std::string_view kHelp =
    "Prints the caption that Velmora composes for each picture.\n"
    "\n"
    "  --bbcode      the forum BBcode form (default: plain text)\n"
    "  --url BASE    put an [img]BASE<file name>[/img] line first (BBcode form only)\n"
    "  --json        one JSON object per file and line: file, caption, record\n"
    "  --version     print the version and exit\n"
    "  --help        print this help and exit\n"
    "\n"
    "Errors go to standard error as FILE: Error: MESSAGE. Exit status: 0 when every\n"
    "file gave a caption, 1 when any gave an error, 2 for bad usage.\n";

struct Arguments {
    CaptionOptions options{CaptionForm::Plain, false, {}};
    bool json = false;
    bool help = false;
    bool version = false;
    std::vector<std::string_view> files;
};

// Parses the command line; returns the exit status of bad usage, or -1.
int Parse(int argc, char** argv, Arguments& args) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            args.files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--bbcode") {
            args.options.form = CaptionForm::BBcode;
        } else if (arg == "--json") {
            args.json = true;
        } else if (arg == "--help" || arg == "-h") {
            args.help = true;
        } else if (arg == "--version") {
            args.version = true;
        } else if (arg == "--url") {
            if (i + 1 >= argc) return BadUsage("--url needs a base address");
            args.options.withUrl = true;
            args.options.baseUrl = argv[++i];
        } else if (arg.starts_with("--url=")) {
            args.options.withUrl = true;
            args.options.baseUrl = std::string(arg.substr(6));
        } else {
            return BadUsage("unknown option \"" + velmora::metadata::BytesToUtf8(arg) + "\"");
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Every read takes and gives back buffers of tens of kilobytes; keep the
    // freed memory for the next file instead of returning it to the system
    // (and faulting it in again) each time.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_TOP_PAD, 1 << 20);
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
#endif
    Arguments args;
    if (const int status = Parse(argc, argv, args); status >= 0) return status;
    if (args.help) {
        std::fputs(std::string(kUsage).append("\n\n").append(kHelp).c_str(), stdout);
        return 0;
    }
    if (args.version) {
        std::puts(VersionLine().c_str());
        return 0;
    }
    if (args.files.empty()) return BadUsage("no file given");

    namespace md = velmora::metadata;
    Output out;
    bool anyError = false;
    bool anyCaption = false;
    // Each file's record reports on that file alone. The reader keeps the
    // previous record where its early checks fail (no file, a folder, an
    // alias), so the record is reset first whenever it may still hold the
    // values of an earlier picture: at the start, and after a success.
    bool mayHoldValues = true;
    for (const std::string_view given : args.files) {
        const md::FileRef file{std::filesystem::path(std::string(given))};
        if (mayHoldValues) md::InitEXIFInfoDictionary();
        md::Record record = md::EXIFInfo(&file);
        const bool failed = record->HasKey("error");
        // A path that names nothing is no file at all. Asked only once the
        // read has failed, so that a picture costs no extra look-up.
        if (failed && !file.Exists()) record = md::EXIFInfo(nullptr);
        const std::string caption = velmora::intake::ComposeCaption(*record, file.Name(), args.options);
        mayHoldValues = !failed;
        anyError = anyError || failed;

        if (args.json) {
            std::string& text = out.Text();
            text += "{\"file\": ";
            velmora::tool::AppendJsonText(text, given);
            text += ", \"caption\": ";
            velmora::tool::AppendJsonString(text, caption);
            text += ", \"record\": ";
            velmora::tool::AppendJsonRecord(text, *record);
            text += "}\n";
        } else if (!failed) {
            std::string& text = out.Text();
            if (anyCaption) text.push_back('\n');
            const std::size_t start = text.size();
            text += caption;
            std::replace(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), '\r', '\n');
            text.push_back('\n');
            anyCaption = true;
        }
        if (failed) {
            // Keep the order of the two streams as the files came.
            out.Flush();
            std::string line(given);
            line += ": ";
            line += caption;
            WriteError(line);
        }
        out.MaybeFlush();
    }
    out.Flush();
    return anyError ? 1 : 0;
}
