// velmora-caption: prints the captions that the desktop program composes,
// for scripts and batches.
//
//   velmora-caption [--bbcode] [--url BASE] [--json] [--version] [--help] FILE...
//
// Exit status 0 when every file gave a caption, 1 when any gave an error or
// the output could not be written, 2 for bad usage.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <string>
#include <string_view>
#include <vector>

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

#include "JsonWriter.h"
#include "Output.h"
#include "intake/CaptionComposer.h"
#include "metadata/FileRef.h"
#include "metadata/MetadataRecord.h"
#include "metadata/ReadExif.h"
#include "metadata/TextEncoding.h"

namespace {

using velmora::intake::CaptionForm;
using velmora::intake::CaptionOptions;
using velmora::tool::Output;

constexpr std::string_view kProgram = "velmora-caption";
constexpr std::string_view kUsage =
    "usage: velmora-caption [--bbcode] [--url BASE] [--json] [--version] [--help] FILE...";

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
    "  --bbcode      the forum BBcode form (default: plain text)\n"
    "  --url BASE    put an [img]BASE<file name>[/img] line first (BBcode form only)\n"
    "  --json        one JSON object per file and line: file, caption, record\n"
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
// maker, the flash's words, the file's name, the base address) becomes a
// space, so that each caption stays its own lines and no value can begin a
// line of its own. The record's texts are replaced in place when they hold
// one.
std::string PlainCaption(velmora::metadata::ExifRecord& record, std::string_view name, CaptionOptions options) {
    for (std::string* text : {&record.model, &record.manufacturer, &record.flash}) {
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

// The path of a file named on the command line: its bytes as they are, or on
// Windows its UTF-8 made wide.
std::filesystem::path PathOf(std::string_view given) {
#if defined(_WIN32)
    return std::filesystem::path(std::u8string(given.begin(), given.end()));
#else
    return std::filesystem::path(std::string(given));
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

    namespace md = velmora::metadata;
    bool anyError = false;
    bool anyCaption = false;
    for (const std::string_view given : args.files) {
        const md::FileRef file{PathOf(given)};
        md::ReadResult read = md::ReadExif(file);
        const bool failed = read.Failed();
        // The caption as the composer makes it, for JSON and for errors.
        const std::string caption = args.json || failed
                                        ? velmora::intake::CaptionOf(read, file.Name(), args.options).text
                                        : PlainCaption(read.values, file.Name(), args.options);
        anyError = anyError || failed;

        if (args.json) {
            out.Append("{\"file\": ");
            velmora::tool::WriteJsonText(out, given);
            out.Append(", \"caption\": ");
            velmora::tool::WriteJsonString(out, caption);
            out.Append(", \"record\": ");
            velmora::tool::WriteJsonRecord(out, read);
            out.Append("}\n");
        } else if (!failed) {
            if (anyCaption) out.Put('\n');
            // The caption's lines end in carriage returns; here each is a line.
            for (const char c : caption) out.Put(c == '\r' ? '\n' : c);
            out.Put('\n');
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
        if (out.Error() != 0) break;  // nothing more can be written
    }
    return finish(anyError ? 1 : 0);
}
