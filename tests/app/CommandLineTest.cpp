// The desktop program's command line: what it does, which files it names
// (byte for byte), and which of Qt's own options go on to the application
// object.
#include <gtest/gtest.h>

#include <velmora/Version.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace {

using velmora::app::CommandLine;
using Action = CommandLine::Action;
using Strings = std::vector<std::string>;

// The pointers in argv live only as long as `arguments`. Tests pass temporaries and read the
// result after these are gone, so the result must hold copies of its own.
CommandLine Parse(const Strings& arguments) {
    std::vector<const char*> argv;
    argv.push_back("/usr/bin/velmora");
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    return velmora::app::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

struct Case {
    const char* what;
    Strings arguments;
    Strings files;
    Strings toolkit;  // after the program's name
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

class CommandLineRun : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineRun, NamesTheFilesAndKeepsQtsOptions) {
    const Case& c = GetParam();
    const CommandLine line = Parse(c.arguments);
    EXPECT_EQ(line.action, Action::Run) << line.text;
    EXPECT_EQ(line.files, c.files);
    // The program's name stays first because Qt's application object takes argv[0] as the name,
    // not as an option.
    Strings toolkit = {"/usr/bin/velmora"};
    toolkit.insert(toolkit.end(), c.toolkit.begin(), c.toolkit.end());
    EXPECT_EQ(line.toolkitArguments, toolkit);
}

// Files keep their order, but the toolkit's options are expected in a normal form: "--display"
// becomes "-display", "-style=fusion" becomes two arguments, and "-reverse" comes last although it
// was given before the style.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    CommandLineRun,
    ::testing::Values(
        Case{"nothing", {}, {}, {}},
        Case{"files in their order", {"b.jpg", "/p/a.tif", "c d.jpg"}, {"b.jpg", "/p/a.tif", "c d.jpg"}, {}},
        Case{"an empty argument is no file", {"", "a.jpg"}, {"a.jpg"}, {}},
        Case{"-- ends the options", {"--", "-x.jpg", "--help"}, {"-x.jpg", "--help"}, {}},
        Case{"a file named like Qt's option", {"--", "-platform", "a.jpg"}, {"-platform", "a.jpg"}, {}},
        Case{"a lone dash is a file", {"-"}, {"-"}, {}},
        Case{
            "a name that is not UTF-8", {"bad\xff\xfe.jpg", "\xe9t\xe9.jpg"}, {"bad\xff\xfe.jpg", "\xe9t\xe9.jpg"}, {}},
        Case{"Qt's options with one dash or two",
             {"-platform", "offscreen", "a.jpg", "--display", ":5", "-reverse", "-style=fusion", "b.jpg"},
             {"a.jpg", "b.jpg"},
             {"-platform", "offscreen", "-display", ":5", "-style", "fusion", "-reverse"}},
        Case{"a value that is not UTF-8", {"-stylesheet", "/s/\xff.qss"}, {}, {"-stylesheet", "/s/\xff.qss"}},
        Case{"the session manager's restart", {"-session", "10abc", "a.jpg"}, {"a.jpg"}, {"-session", "10abc"}}),
    [](const ::testing::TestParamInfo<Case>& param) {
        // GoogleTest wants unique names of letters, digits and underscores, so "-- ends the
        // options" becomes "___ends_the_options". Two descriptions that differ only in punctuation
        // would collide. The cast keeps isalnum defined for bytes above 127.
        std::string name;
        for (const char* c = param.param.what; *c != '\0'; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(CommandLine, HelpAndVersionPrintAndEnd) {
    for (const char* option : {"--help", "-h"}) {
        // A file named before the option does not turn the call into a run, and the result then
        // lists no files.
        const CommandLine line = Parse({"a.jpg", option});
        EXPECT_EQ(line.action, Action::Help) << option;
        EXPECT_TRUE(line.text.starts_with("Usage: velmora [options] [--] [FILE...]\n")) << line.text;
        EXPECT_NE(line.text.find("--version"), std::string::npos) << line.text;
        EXPECT_NE(line.text.find("-platform"), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("<executable_name>"), std::string::npos) << line.text;
        EXPECT_TRUE(line.files.empty());
    }
    for (const char* option : {"--version", "-v"}) {
        const CommandLine line = Parse({option});
        EXPECT_EQ(line.action, Action::Version) << option;
        // Position 0 means that the text begins with this; npos fails the check as well.
        EXPECT_EQ(line.text.find("velmora (Velmora) "), 0u) << line.text;
        EXPECT_NE(line.text.find(velmora::version::ShortVersion), std::string::npos) << line.text;
    }
}

TEST(CommandLine, BadUsageIsOneLine) {
    // In turn: an unknown option, a file with a leading dash but no "--" before it, an option
    // without its value, and a value for an option that takes none. The offending argument is last
    // in each, so back() names it on failure.
    for (const Strings& arguments :
         {Strings{"--bogus"}, Strings{"a.jpg", "-x.jpg"}, Strings{"-platform"}, Strings{"--help=yes"}}) {
        const CommandLine line = Parse(arguments);
        EXPECT_EQ(line.action, Action::BadUsage) << arguments.back();
        EXPECT_TRUE(line.text.starts_with("velmora: ")) << line.text;
        // The first line end must be the last character. An empty text would pass here, since
        // size() - 1 wraps round to npos, but the prefix check above fails for it.
        EXPECT_EQ(line.text.find('\n'), line.text.size() - 1) << line.text;
        EXPECT_NE(line.text.find("Usage: velmora"), std::string::npos) << line.text;
    }
    EXPECT_NE(Parse({"--bogus"}).text.find("bogus"), std::string::npos);
}

TEST(CommandLine, ArgumentTextGivesTheSameBytesBack) {
    // Among the malformed samples are encoded surrogates (U+D800, U+DC80), an overlong slash, a
    // value above U+10FFFF, a cut-off sequence and a stray continuation byte. A decoder that put
    // U+FFFD in their place would lose the bytes, and the file could no longer be found by its
    // name.
    for (const std::string& bytes : Strings{"",
                                            "plain.jpg",
                                            "\xc3\xa9t\xc3\xa9",
                                            "\xf0\x9f\x93\xb7.jpg",
                                            "\xff\xfe",
                                            "\xed\xa0\x80",
                                            "\xc0\xaf",
                                            "\xf4\x90\x80\x80",
                                            "\xe2\x82",
                                            "a\x80z",
                                            "\xed\xb2\x80"}) {
        EXPECT_EQ(velmora::app::ArgumentBytes(velmora::app::ArgumentText(bytes)), bytes);
    }
    // Valid UTF-8 reads as the text it is.
    EXPECT_EQ(velmora::app::ArgumentText("\xc3\xa9t\xc3\xa9 \xf0\x9f\x93\xb7"), QStringLiteral("été 📷"));
    // The size counts UTF-16 units: one for the letter and one for the byte that is not UTF-8.
    EXPECT_EQ(velmora::app::ArgumentText("a\xff").size(), 2);
}

}  // namespace
