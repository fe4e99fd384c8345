// velmora-caption: prints the captions that the desktop program composes,
// for scripts and batches.
//
//   velmora-caption [--bbcode] [--url BASE] [--json] [-r] [-j N] [--version] [--help] PATH...
//
// Exit status 0 when every file gave a caption, 1 when any gave an error or
// the output could not be written, 2 for bad usage.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif
#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>
#endif

#include <velmora/Version.h>

#include "FileWalk.h"
#include "InOrder.h"
#include "JsonWriter.h"
#include "Output.h"
#include "Progress.h"
#include "intake/CaptionComposer.h"
#include "metadata/FileRef.h"
#include "metadata/MetadataRecord.h"
#include "metadata/ReadExif.h"
#include "metadata/TextEncoding.h"

namespace {

using velmora::intake::CaptionForm;
using velmora::intake::CaptionOptions;
using velmora::tool::FileWalk;
using velmora::tool::Output;
using velmora::tool::Progress;

constexpr std::string_view kProgram = "velmora-caption";
constexpr std::string_view kUsage =
    "usage: velmora-caption [--tags FORM] [--bbcode] [--lang LANG] [--lens] [--url BASE] [--json] [-r] [-j N] "
    "[--version] [--help] PATH...";
// More threads than this cannot keep any disk busier.
constexpr std::size_t kMostThreads = 1024;
// The files in flight per reader thread: enough that a file slow to come
// from the disk holds none of the threads up, and that a long run starts all
// its threads (the pool starts one for each PoolGrowth::itemsPerThread files
// in flight), few enough that what waits to be written stays small.
constexpr std::size_t kWindowPerThread = 2 * velmora::tool::PoolGrowth{}.itemsPerThread;
// A record whose texts are longer than this is written as it is made, by
// the writer, rather than made into text beforehand on a reader thread.
constexpr std::size_t kMadeAheadBytes = std::size_t{64} << 10;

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
    line +=
        std::to_string(v::MajorVersion) + "." + std::to_string(v::MinorVersion) + "." + std::to_string(v::BugVersion);
    if (v::NonReleaseVersion != 0) line += " beta" + std::to_string(v::NonReleaseVersion);
    return line;
}

constexpr std::string_view kHelp =
    "Prints the caption that Velmora composes for each picture.\n"
    "\n"
    "  --tags FORM   plain (the default), or a forum's tags: bbcode, markdown or html\n"
    "  --bbcode      the same as --tags bbcode\n"
    "  --lang LANG   the caption's language: fr (the default), en, de, es or it\n"
    "  --lens        add the lens, when the picture names it (and, with --json, a\n"
    "                \"lens\" member after the record)\n"
    "  --url BASE    put a line first that shows the picture BASE<file name>, in\n"
    "                the tags' own way ([img]...[/img], ![...](...), <img>); none\n"
    "                in plain text\n"
    "  --json        one JSON object per file and line: file, caption, record\n"
    "  -r            read the files in each PATH that is a folder, and in its\n"
    "                folders, in the order of their names\n"
    "  -j N          read up to N files at a time (default: one per processor); the\n"
    "                output is that of -j 1, in the order of the files\n"
    "  --version     print the version and exit\n"
    "  --help        print this help and exit\n"
    "\n"
    "Errors go to standard error as FILE: Error: MESSAGE. Exit status: 0 when every\n"
    "file gave a caption, 1 when any gave an error or the output could not be\n"
    "written, 2 for bad usage.\n";

// A control character of UTF-8 text (C0, DEL or C1) at `at`: its length in
// bytes, 0 when there is none there.
std::size_t ControlAt(std::string_view utf8, std::size_t at) {
    const auto c = static_cast<unsigned char>(utf8[at]);
    if (c < 0x20 || c == 0x7F) return 1;
    if (c == 0xC2 && at + 1 < utf8.size()) {
        const auto next = static_cast<unsigned char>(utf8[at + 1]);
        if (next >= 0x80 && next <= 0x9F) return 2;
    }
    return 0;
}

// The text as UTF-8 (as the composer reads it: UTF-8 where valid, else
// Latin-1), each control character shown as a space; none when it holds no
// control character.
std::optional<std::string> ShownPlain(std::string_view bytes) {
    const std::string utf8 = velmora::metadata::BytesToUtf8(bytes);
    std::optional<std::string> shown;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const std::size_t control = ControlAt(utf8, i);
        if (control == 0) {
            if (shown) shown->push_back(utf8[i]);
            continue;
        }
        if (!shown) shown = utf8.substr(0, i);
        shown->push_back(' ');
        i += control - 1;
    }
    return shown;
}

// The caption for the plain output, which prints its lines as lines: a
// control character inside a value that it shows (the camera's model and
// maker, the flash's words, the lens, the file's name, the base address)
// becomes a space, so that each caption stays its own lines and no value can
// begin a line of its own. The record's texts are replaced in place when they hold
// one.
std::string PlainCaption(velmora::metadata::ExifRecord& record, std::string_view name, CaptionOptions options) {
    for (std::string* text : {&record.model, &record.manufacturer, &record.flash, &record.lens}) {
        if (auto shown = ShownPlain(*text)) *text = std::move(*shown);
    }
    if (auto shown = ShownPlain(options.baseUrl)) options.baseUrl = std::move(*shown);
    const std::optional<std::string> shownName = ShownPlain(name);
    return velmora::intake::ComposeCaption(record, shownName ? *shownName : name, options);
}

struct Arguments {
    CaptionOptions options{CaptionForm::Plain, false, {}};
    bool json = false;
    bool help = false;
    bool version = false;
    bool recursive = false;
    std::size_t threads = 0;  // 0: one per processor
    std::vector<std::string_view> files;
};

// The number of threads of -j N: a whole number from 1 to kMostThreads, or 0.
std::size_t ThreadCount(std::string_view text) {
    std::size_t count = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (ec != std::errc() || end != text.data() + text.size() || count > kMostThreads) return 0;
    return count;
}

// The processors that this process may run on.
std::size_t Processors() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return static_cast<std::size_t>(CPU_COUNT(&set));
    }
#endif
    return std::max(1U, std::thread::hardware_concurrency());
}

// The value given to an option, for its usage error: ", not "VALUE"", or
// nothing when none was given.
std::string Given(const std::optional<std::string_view>& value) {
    return value ? ", not \"" + velmora::metadata::BytesToUtf8(*value) + "\"" : std::string();
}

// An option that takes a value, given as "NAME VALUE" or "NAME=VALUE":
// whether arg is that option. Its value, none when it is missing, goes to
// value.
bool ValueOption(std::string_view name,
                 std::string_view arg,
                 int& i,
                 int argc,
                 char** argv,
                 std::optional<std::string_view>& value) {
    if (arg == name) {
        value = i + 1 < argc ? std::optional<std::string_view>(argv[++i]) : std::nullopt;
        return true;
    }
    if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
        value = arg.substr(name.size() + 1);
        return true;
    }
    return false;
}

// Parses the command line; returns the exit status of bad usage, or -1.
int Parse(int argc, char** argv, Arguments& args) {
    std::optional<std::string_view> value;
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
        } else if (ValueOption("--url", arg, i, argc, argv, value)) {
            if (!value) return BadUsage("--url needs a base address");
            args.options.withUrl = true;
            args.options.baseUrl = std::string(*value);
        } else if (ValueOption("--tags", arg, i, argc, argv, value)) {
            const auto form = value ? velmora::intake::FormNamed(*value) : std::nullopt;
            if (!form) return BadUsage("--tags takes plain, bbcode, markdown or html" + Given(value));
            args.options.form = *form;
        } else if (ValueOption("--lang", arg, i, argc, argv, value)) {
            const auto language = value ? velmora::intake::LanguageNamed(*value) : std::nullopt;
            if (!language) return BadUsage("--lang takes fr, en, de, es or it" + Given(value));
            args.options.language = *language;
        } else if (arg == "--lens") {
            args.options.withLens = true;
        } else if (arg == "-r") {
            args.recursive = true;
        } else if (arg.starts_with("-j")) {
            std::string_view count = arg.substr(2);
            if (count.empty()) {
                if (i + 1 >= argc) return BadUsage("-j needs a number of threads");
                count = argv[++i];
            }
            args.threads = ThreadCount(count);
            if (args.threads == 0) {
                return BadUsage("-j takes a whole number of threads from 1 to " + std::to_string(kMostThreads) +
                                ", not \"" + velmora::metadata::BytesToUtf8(count) + "\"");
            }
        } else {
            return BadUsage("unknown option \"" + velmora::metadata::BytesToUtf8(arg) + "\"");
        }
    }
    return -1;
}

#if defined(_WIN32)
// Windows hands main() its arguments in the ANSI code page, which has no
// room for most letters of a file name: they are taken again from the wide
// command line, in UTF-8.
std::vector<std::string> Utf8Arguments() {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return arguments;
    for (int i = 0; i < count; ++i) {
        const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string utf8(size > 1 ? static_cast<std::size_t>(size - 1) : 0, '\0');
        if (size > 1) ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, utf8.data(), size, nullptr, nullptr);
        arguments.push_back(std::move(utf8));
    }
    ::LocalFree(wide);
    return arguments;
}
#endif

// One file's output line of --json: file, caption, record, and the lens
// when asked for.
void WriteJsonLine(Output& out,
                   std::string_view path,
                   std::string_view caption,
                   const velmora::metadata::ReadResult& read,
                   bool withLens) {
    out.Append("{\"file\": ");
    velmora::tool::WriteJsonText(out, path);
    out.Append(", \"caption\": ");
    velmora::tool::WriteJsonString(out, caption);
    out.Append(", \"record\": ");
    velmora::tool::WriteJsonRecord(out, read);
    if (withLens) {
        out.Append(", \"lens\": ");
        velmora::tool::WriteJsonText(out, read.values.lens);
    }
    out.Append("}\n");
}

// The bytes of a printed record's labels and texts.
std::size_t TextBytes(const velmora::metadata::ReadResult& read) {
    std::size_t bytes = 0;
    for (const velmora::tool::PrintedField& field : velmora::tool::kPrintedFields) {
        bytes += field.label.size();
        if (const auto* text = std::get_if<std::string velmora::metadata::ExifRecord::*>(&field.value)) {
            bytes += (read.values.**text).size();
        }
    }
    return bytes;
}

// What one file gives the output, made on a reader thread.
struct FileOutput {
    std::string path;     // as given, or as the walk made it
    std::string caption;  // as the composer makes it, for JSON and for errors
    std::string text;     // the file's standard output, made beforehand
    // A record too long to be made into text beforehand: the writer writes
    // its JSON line as it is made. (Held apart, so that the output of a file
    // in flight stays small.)
    std::unique_ptr<velmora::metadata::ReadResult> longRecord;
    bool failed = false;
};

// Reads the file and makes its output.
FileOutput ReadFile(std::string path, const Arguments& args) {
    namespace md = velmora::metadata;
    FileOutput result;
    const md::FileRef file{velmora::tool::PathOf(path)};
    md::ReadResult read = md::ReadExif(file);
    result.failed = read.Failed();
    result.caption = args.json || result.failed ? velmora::intake::CaptionOf(read, file.Name(), args.options).text
                                                : PlainCaption(read.values, file.Name(), args.options);
    if (args.json) {
        if (TextBytes(read) > kMadeAheadBytes) {
            result.longRecord = std::make_unique<md::ReadResult>(std::move(read));
        } else {
            // One buffer per thread, reused from file to file.
            thread_local Output made;
            WriteJsonLine(made, path, result.caption, read, args.options.withLens);
            result.text = made.Take();
        }
    } else if (!result.failed) {
        // The caption's lines end in carriage returns; here each is a line.
        result.text = result.caption;
        for (char& c : result.text) {
            if (c == '\r') c = '\n';
        }
        result.text += '\n';
    }
    result.path = std::move(path);
    return result;
}

bool IsTerminal(std::FILE* file) {
#if defined(_WIN32)
    return ::_isatty(::_fileno(file)) != 0;
#else
    return ::isatty(::fileno(file)) != 0;
#endif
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
#if defined(_WIN32)
    std::vector<std::string> utf8 = Utf8Arguments();
    std::vector<char*> utf8Argv;
    for (std::string& argument : utf8) utf8Argv.push_back(argument.data());
    utf8Argv.push_back(nullptr);
    if (!utf8.empty()) {
        argc = static_cast<int>(utf8.size());
        argv = utf8Argv.data();
    }
#endif
    Arguments args;
    if (const int status = Parse(argc, argv, args); status >= 0) return status;
    Output out(stdout);
    // A write that fails (a full disk, a closed standard output) is told on
    // standard error and ends the run with status 1.
    const auto finish = [&out](int status) {
        if (out.Finish()) return status;
        WriteError(std::string(kProgram) + ": write error: " + std::strerror(out.Error()));
        return 1;
    };
    if (args.help) {
        out.Append(kUsage);
        out.Append("\n\n");
        out.Append(kHelp);
        return finish(0);
    }
    if (args.version) {
        out.Append(VersionLine());
        out.Put('\n');
        return finish(0);
    }
    if (args.files.empty()) return BadUsage("no file given");

    // On a terminal, a long run tells how far it has come; the output to
    // the same terminal makes way for that line.
    Progress progress(IsTerminal(stderr) ? stderr : nullptr);
    if (IsTerminal(stderr) && IsTerminal(stdout)) {
        out.WriteAround([&progress](const std::function<void()>& write) { progress.Around(write); });
    }
    FileWalk walk(std::move(args.files), args.recursive);
    const std::size_t threads = args.threads != 0 ? args.threads : Processors();
    bool anyError = false;
    bool anyCaption = false;
    velmora::tool::RunInOrder(
        threads,
        threads * kWindowPerThread,
        [&] {
            std::optional<std::string> path = walk.Next();
            progress.Known(walk.Known());
            return path;
        },
        [&args](std::string&& path) { return ReadFile(std::move(path), args); },
        [&](FileOutput&& file) {
            if (file.longRecord) {
                WriteJsonLine(out, file.path, file.caption, *file.longRecord, args.options.withLens);
            } else if (args.json) {
                out.Append(file.text);
            } else if (!file.failed) {
                if (anyCaption) out.Put('\n');
                out.Append(file.text);
                anyCaption = true;
            }
            if (file.failed) {
                anyError = true;
                // Keep the order of the two streams as the files came.
                out.Flush();
                progress.Line(file.path + ": " + file.caption);
            }
            progress.Done();
            return out.Error() == 0;  // nothing more can be written after a failed write
        });
    progress.Finish();
    return finish(anyError ? 1 : 0);
}
