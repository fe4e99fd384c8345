/*
 * Reads argv into a CommandLine with Qt's parser, without an application object. Each argument's
 * bytes become text through ArgumentText, and the errors, option values and files that the parser
 * gives back turn into bytes again through ArgumentBytes; the two must agree on the escape built
 * from kEscapeBase. ParseCommandLine settles a usage error first, then help, then version, and
 * fills in the toolkit options and files only when none of these applies.
 */
#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <velmora/Version.h>

#include <array>

#include "metadata/TextEncoding.h"

namespace velmora::app {

using metadata::AppendUtf8;
using metadata::Utf8Sequence;

namespace {

// Lands in the low surrogates, which valid UTF-8 cannot encode, so an escaped byte is not confused
// with a real character: 0xE9 becomes U+DCE9.
constexpr char32_t kEscapeBase = 0xDC00;  // + the byte, for bytes 0x80 to 0xFF

// Qt's own options, which the application object reads (QGuiApplication,
// QApplication and the X11 platform): taken here so that they are not
// unknown options, handed to the application object as they came.
struct ToolkitOption {
    const char* name;
    bool takesValue;
};
constexpr std::array kToolkitOptions{
    ToolkitOption{"platform", true},
    ToolkitOption{"platformpluginpath", true},
    ToolkitOption{"platformtheme", true},
    ToolkitOption{"plugin", true},
    ToolkitOption{"qwindowgeometry", true},
    ToolkitOption{"geometry", true},
    ToolkitOption{"qwindowtitle", true},
    ToolkitOption{"title", true},
    ToolkitOption{"qwindowicon", true},
    ToolkitOption{"icon", true},
    ToolkitOption{"session", true},
    ToolkitOption{"display", true},
    ToolkitOption{"name", true},
    ToolkitOption{"visual", true},
    ToolkitOption{"style", true},
    ToolkitOption{"stylesheet", true},
    ToolkitOption{"reverse", false},
    ToolkitOption{"widgetcount", false},
    ToolkitOption{"sync", false},
    ToolkitOption{"nograb", false},
    ToolkitOption{"dograb", false},
    ToolkitOption{"testability", false},
};

constexpr const char* kUsage = "velmora [options] [--] [FILE...]";

std::string VersionLine() {
    namespace v = velmora::version;
    std::string line = "velmora (";
    line += v::PackageInfo;
    line += ") ";
    line +=
        std::to_string(v::MajorVersion) + "." + std::to_string(v::MinorVersion) + "." + std::to_string(v::BugVersion);
    // The suffix appears only for a nonzero number: 1, 2, 3 and 4 give "1.2.3 beta4".
    if (v::NonReleaseVersion != 0) line += " beta" + std::to_string(v::NonReleaseVersion);
    return line + "\n";
}

}  // namespace

QString ArgumentText(std::string_view bytes) {
    QString text;
    while (!bytes.empty()) {
        char32_t point = 0;
        std::size_t length = Utf8Sequence(bytes, point);
        if (length == 0) {
            // Where no valid sequence begins, a single byte is escaped and the scan resumes at the
            // next one, so one bad byte does not swallow the valid text after it.
            point = kEscapeBase + static_cast<unsigned char>(bytes.front());
            length = 1;
        }
        const char32_t units[] = {point};
        text += QString::fromUcs4(units, 1);
        bytes.remove_prefix(length);
    }
    return text;
}

std::string ArgumentBytes(const QString& text) {
    std::string bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        // Pairs come first because their low half can lie in the escape range: U+1F480 is stored
        // as D83D DC80, and that DC80 must not become the lone byte 0x80.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            AppendUtf8(bytes, QChar::surrogateToUcs4(unit, text.at(i + 1).unicode()));
            ++i;
        } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
            bytes += static_cast<char>(unit - kEscapeBase);
        } else {
            AppendUtf8(bytes, unit);
        }
    }
    return bytes;
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    QCommandLineParser parser;
    // "-platform" as Qt's own options are written, "--platform" too.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Velmora composes forum captions from pictures' EXIF data. Each FILE goes to the\n"
                       "Velmora that runs in this session, or opens in this one when none runs. Qt's own\n"
                       "options (-platform, -display, -style, ...) are taken too."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Print this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Print the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    // Kept in the order of kToolkitOptions, since the loop further down pairs toolkit[i] with
    // kToolkitOptions[i] by index.
    std::vector<QCommandLineOption> toolkit;
    for (const ToolkitOption& option : kToolkitOptions) {
        // An empty value name tells Qt that the option takes no value.
        QCommandLineOption qt(
            QString::fromLatin1(option.name), QString(), option.takesValue ? QStringLiteral("value") : QString());
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
        toolkit.push_back(qt);
    }
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A picture; after \"--\" also one whose name begins with \"-\"."),
                                 QStringLiteral("[FILE...]"));

    QStringList arguments;
    // The program's name stays at index 0, which the parser skips.
    for (int i = 0; i < argc; ++i) arguments << ArgumentText(argv[i] != nullptr ? argv[i] : "");
    CommandLine line;
    line.toolkitArguments.push_back(argc > 0 && argv[0] != nullptr ? argv[0] : "velmora");
    // parse() only reports a failure, whereas process() would end the program itself on an error.
    if (!parser.parse(arguments)) {
        line.action = CommandLine::Action::BadUsage;
        line.text = "velmora: " + ArgumentBytes(parser.errorText()) + " Usage: " + kUsage + "\n";
        return line;
    }
    if (parser.isSet(help)) {
        // Qt's text names no program without an application object: the
        // usage line is ours.
        const QString text = parser.helpText();
        line.action = CommandLine::Action::Help;
        // Drops the parser's first line, up to the first line break, so that the line built from
        // kUsage stands in its place.
        line.text = std::string("Usage: ") + kUsage + "\n" + ArgumentBytes(text.section(QLatin1Char('\n'), 1));
        return line;
    }
    if (parser.isSet(version)) {
        line.action = CommandLine::Action::Version;
        line.text = VersionLine();
        return line;
    }
    // Options come out in table order, whatever their order on the command line, with each value
    // as its own argument: "--style=fusion" becomes "-style" and "fusion". A repeated option keeps
    // all its values, in order; a repeated flag is passed once.
    for (std::size_t i = 0; i < toolkit.size(); ++i) {
        const std::string name = std::string("-") + kToolkitOptions[i].name;
        if (!kToolkitOptions[i].takesValue) {
            if (parser.isSet(toolkit[i])) line.toolkitArguments.push_back(name);
            continue;
        }
        for (const QString& value : parser.values(toolkit[i])) {
            line.toolkitArguments.push_back(name);
            line.toolkitArguments.push_back(ArgumentBytes(value));
        }
    }
    for (const QString& file : parser.positionalArguments()) {
        // An empty argument names no file.
        if (!file.isEmpty()) line.files.push_back(ArgumentBytes(file));
    }
    return line;
}

}  // namespace velmora::app
