// The desktop program's command line, read with Qt's parser before any
// application object exists (a later start hands its files over first):
// --help, --version, the files, and Qt's own options (-platform, -display,
// -style, ...), which are kept for the application object.
#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace velmora::app {

struct CommandLine {
    enum class Action { Run, Help, Version, BadUsage };
    Action action = Action::Run;
    // The help text, the version line, or the one-line usage message.
    std::string text;
    // The files named, as the file system's bytes, in their order.
    std::vector<std::string> files;
    // The program's name, then Qt's own options with their values: the
    // arguments for the application object (files are not among them, so
    // that a file named like one of Qt's options stays a file).
    std::vector<std::string> toolkitArguments;
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

// An argument's bytes as text that gives the same bytes back: UTF-8 where
// it is valid, each other byte as a code unit of its own (U+DC80 to
// U+DCFF), so that a name that is not UTF-8 survives the parser.
QString ArgumentText(std::string_view bytes);
std::string ArgumentBytes(const QString& text);

}  // namespace velmora::app
