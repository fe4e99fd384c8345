// The preferences file: first start, round trips, hand-made files, the
// windPos rules, the atomic replace, files that are not ours (kept aside
// before a new file is written) and what else may stand in the file's place.
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "settings/Preferences.h"

// Readable lists of names in the failure messages.
inline void PrintTo(const QStringList& names, std::ostream* out) {
    *out << '"' << names.join(QStringLiteral("\", \"")).toStdString() << '"';
}

namespace prefs = velmora::preferences;

namespace {

const char kFirstStart[] =
    "<root><BBcode>yes</BBcode><AutoCut>yes</AutoCut><AutoQuit>no</AutoQuit>"
    "<URLstate>no</URLstate><URLimage></URLimage><windPos>24,48,0,0</windPos></root>";

using Settings = prefs::Settings;

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The document after the XML declaration.
QByteArray BehindDeclaration(const QByteArray& content) {
    if (!content.startsWith("<?xml")) return "<no declaration>" + content;
    QByteArray rest = content.mid(content.indexOf("?>") + 2);
    while (rest.startsWith('\n') || rest.startsWith('\r')) rest.remove(0, 1);
    return rest;
}

// Runs work while no file may grow beyond limit bytes (the signal of the
// limit ignored: the write that passes it fails).
void WithFileSizeLimit(rlim_t limit, const std::function<void()>& work) {
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    work();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);
}

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        configDir_ = home_.filePath(QStringLiteral("config"));
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configDir_));
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", savedConfig_); }

    // Writes settings_ to the file; a failure is counted in unsaved_.
    void Save() {
        if (!prefs::StorePreferences(settings_, prefs::PreferencesFilePath())) ++unsaved_;
    }
    // Reads the file into settings_; a file written because there was none
    // is counted in created_, one that could not be written in unsaved_ too.
    void Load() {
        switch (prefs::LoadPreferences(prefs::PreferencesFilePath(), settings_)) {
        case prefs::LoadOutcome::NotCreated: ++unsaved_; [[fallthrough]];
        case prefs::LoadOutcome::Created: ++created_; break;
        case prefs::LoadOutcome::Read:
        case prefs::LoadOutcome::NotTaken:
        case prefs::LoadOutcome::NoPlace: break;
        }
    }
    void Set(const Settings& settings) { settings_ = settings; }
    const Settings& Current() const { return settings_; }
    void ExpectSettings(const Settings& expected, const std::string& where) const {
        const Settings& got = settings_;
        EXPECT_EQ(got.bbcode, expected.bbcode) << where << ": BBcode";
        EXPECT_EQ(got.autoCut, expected.autoCut) << where << ": AutoCut";
        EXPECT_EQ(got.autoQuit, expected.autoQuit) << where << ": AutoQuit";
        EXPECT_EQ(got.url, expected.url) << where << ": URLstate";
        EXPECT_EQ(got.urlImage, expected.urlImage) << where << ": URLimage";
        EXPECT_EQ(got.windPos, expected.windPos) << where << ": windPos";
    }
    QString FilePath() const { return configDir_ + QStringLiteral("/Velmora.plist"); }
    void WritePreferencesFile(const QByteArray& bytes) {
        QDir().mkpath(configDir_);
        WriteAll(FilePath(), bytes);
    }
    // The text of one element of the written file.
    QString WrittenElement(const QString& name) {
        QDomDocument document;
        EXPECT_TRUE(document.setContent(ReadAll(FilePath())));
        return document.documentElement().firstChildElement(name).text();
    }

    QTemporaryDir home_;
    QString configDir_;
    QByteArray savedConfig_;
    Settings settings_;
    int created_ = 0;  // files written by a read because there was none
    int unsaved_ = 0;  // writes that failed
};

TEST_F(PreferencesTest, FileLiesInTheUsersConfigFolder) { EXPECT_EQ(prefs::PreferencesFilePath(), FilePath()); }

TEST_F(PreferencesTest, FirstStartWritesTheStartValuesOnce) {
    ASSERT_FALSE(QDir(configDir_).exists());
    Load();
    EXPECT_EQ(created_, 1);
    EXPECT_EQ(unsaved_, 0);
    const QByteArray content = ReadAll(FilePath());
    EXPECT_EQ(BehindDeclaration(content), QByteArray(kFirstStart)) << content.constData();
    ExpectSettings(Settings{}, "first start");

    // The file now exists: the next start reads it and writes nothing.
    Load();
    EXPECT_EQ(created_, 1);
    EXPECT_EQ(ReadAll(FilePath()), content);
}

TEST_F(PreferencesTest, ANewValueHoldsTheStartValues) {
    ExpectSettings({true, true, false, false, QString(), QStringLiteral("24,48,0,0")}, "start values");
}

TEST_F(PreferencesTest, WrittenSettingsReadBackTheSame) {
    const std::vector<Settings> cases = {
        {},
        {false, false, true, true, QStringLiteral("http://www.example.com/photos/"), QStringLiteral("1,2,3,4")},
        {true, false, false, true, QString(), QStringLiteral("24,48,0,0")},
        {false, true, true, false, QStringLiteral("http://a.example/?x=1&y=<2>&amp;"), QStringLiteral("5,6,7,8")},
        {true,
         true,
         false,
         true,
         QStringLiteral("ftp://no-http-here/Ünïcode ✓/\"quoted\" 'single'"),
         QStringLiteral("-1,0,,9")},
        {true, true, true, true, QStringLiteral("  padded  "), QStringLiteral("a,b,c,d")},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Set(cases[i]);
        Save();
        settings_ = Settings{};
        settings_.url = !cases[i].url;
        Load();
        ExpectSettings(cases[i], "round trip " + std::to_string(i));
    }
    EXPECT_EQ(created_, 0);
    EXPECT_EQ(unsaved_, 0);
}

TEST_F(PreferencesTest, SpecialCharactersAreEscapedInTheFile) {
    settings_.urlImage = QStringLiteral("http://a/b?c=1&d=<e>");
    Save();
    const QByteArray content = ReadAll(FilePath());
    EXPECT_TRUE(content.contains("<URLimage>http://a/b?c=1&amp;d=&lt;e></URLimage>") ||
                content.contains("<URLimage>http://a/b?c=1&amp;d=&lt;e&gt;</URLimage>"))
        << content.constData();
}

struct HandMadeCase {
    const char* name;
    const char* content;
    Settings expected;
};

TEST_F(PreferencesTest, HandMadeFilesReadAsTheRulesSay) {
    const Settings start;
    auto with = [](auto change) {
        Settings s;
        change(s);
        return s;
    };
    const std::vector<HandMadeCase> cases = {
        {"capital YES",
         "<root><BBcode>no</BBcode><AutoQuit>YES</AutoQuit><URLstate>Yes</URLstate></root>",
         with([](Settings& s) {
             s.bbcode = false;
             s.autoQuit = true;
             s.url = true;
         })},
        {"true, 1, leading blank, empty read as no",
         "<root><BBcode>true</BBcode><AutoCut>1</AutoCut><URLstate> yes</URLstate><AutoQuit></AutoQuit></root>",
         with([](Settings& s) {
             s.bbcode = false;
             s.autoCut = false;
         })},
        {"empty-element tags", "<root><BBcode/><URLimage/><windPos/></root>", with([](Settings& s) {
             s.bbcode = false;
             s.windPos = QString();
         })},
        {"names in another letter case",
         "<root><autocut>no</autocut><URLIMAGE>http://x.example/</URLIMAGE><WINDPOS>1,2,3,4</WINDPOS>"
         "<autoquit>yes</autoquit><urlstate>yes</urlstate><bbCODE>no</bbCODE></root>",
         with([](Settings& s) {
             s.autoCut = false;
             s.urlImage = QStringLiteral("http://x.example/");
             s.windPos = QStringLiteral("1,2,3,4");
             s.autoQuit = true;
             s.url = true;
             s.bbcode = false;
         })},
        {"indentation and line breaks",
         "<?xml version=\"1.0\"?>\n<root>\n  <BBcode>no</BBcode>\n\t<AutoCut>no</AutoCut>\n  "
         "<URLimage>http://i.example/</URLimage>\n</root>\n",
         with([](Settings& s) {
             s.bbcode = false;
             s.autoCut = false;
             s.urlImage = QStringLiteral("http://i.example/");
         })},
        {"only AutoQuit", "<root><AutoQuit>yes</AutoQuit></root>", with([](Settings& s) { s.autoQuit = true; })},
        {"the later of two elements wins",
         "<root><BBcode>yes</BBcode><BBcode>no</BBcode></root>",
         with([](Settings& s) { s.bbcode = false; })},
        {"a root of another name", "<settings><AutoCut>no</AutoCut></settings>", with([](Settings& s) {
             s.autoCut = false;
         })},
        {"comments and foreign elements are passed over",
         "<root><!-- BBcode --><Other>no</Other><AutoCut attr=\"1\">no</AutoCut><x><BBcode>no</BBcode></x></root>",
         with([](Settings& s) { s.autoCut = false; })},
        {"a base address without http:// is kept",
         "<root><URLimage>www.example.com/pics</URLimage></root>",
         with([](Settings& s) { s.urlImage = QStringLiteral("www.example.com/pics"); })},
        {"text is taken untrimmed",
         "<root><URLimage> http://a/ </URLimage><windPos>1,2</windPos></root>",
         with([](Settings& s) {
             s.urlImage = QStringLiteral(" http://a/ ");
             s.windPos = QStringLiteral("1,2");
         })},
        {"escaped characters", "<root><URLimage>http://a/?b=1&amp;c=&lt;d&gt;</URLimage></root>", with([](Settings& s) {
             s.urlImage = QStringLiteral("http://a/?b=1&c=<d>");
         })},
        {"an element without text empties the setting",
         "<root><URLimage></URLimage><windPos></windPos></root>",
         with([](Settings& s) { s.windPos = QString(); })},
        {"white space alone is a value too",
         "<root><URLimage>  </URLimage><windPos>\n</windPos></root>",
         with([](Settings& s) {
             s.urlImage = QStringLiteral("  ");
             s.windPos = QStringLiteral("\n");
         })},
        {"the value is that of the first child node",
         "<root><URLimage><!--note-->http://a/</URLimage><windPos><![CDATA[1<2]]></windPos>"
         "<BBcode><b>yes</b>yes</BBcode><AutoQuit>yes<![CDATA[no]]></AutoQuit></root>",
         with([](Settings& s) {
             s.urlImage = QStringLiteral("note");
             s.windPos = QStringLiteral("1<2");
             s.bbcode = false;
             s.autoQuit = true;
         })},
        {"a processing instruction first", "<root><URLimage><?pi data?>x</URLimage></root>", with([](Settings& s) {
             s.urlImage = QStringLiteral("data");
         })},
        {"nothing at all in the root", "<root/>", start},
    };
    for (const HandMadeCase& c : cases) {
        WritePreferencesFile(c.content);
        settings_ = Settings{};
        settings_.url = false;
        settings_.urlImage = QStringLiteral("before");  // an empty URLimage must replace it
        Load();
        Settings expected = c.expected;
        if (!QByteArray(c.content).contains("URLimage") && !QByteArray(c.content).contains("URLIMAGE"))
            expected.urlImage = QStringLiteral("before");
        ExpectSettings(expected, c.name);
    }
    EXPECT_EQ(created_, 0);
}

TEST_F(PreferencesTest, WindPosIsWrittenAsExactlyFourFields) {
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("24,48,0,0"), QStringLiteral("24,48,0,0")},
        {QStringLiteral("10,20"), QStringLiteral("10,20,,")},
        {QStringLiteral("1,2,3,4,5"), QStringLiteral("1,2,3,4")},
        {QString(), QStringLiteral(",,,")},
        {QStringLiteral("a,,b"), QStringLiteral("a,,b,")},
        {QStringLiteral("7"), QStringLiteral("7,,,")},
        {QStringLiteral(",,,,,,"), QStringLiteral(",,,")},
    };
    for (const auto& [stored, written] : cases) {
        settings_.windPos = stored;
        Save();
        EXPECT_EQ(WrittenElement(QStringLiteral("windPos")), written) << stored.toStdString();
        // Written, not kept: the setting itself is left as it was.
        EXPECT_EQ(settings_.windPos, stored);
    }
}

TEST_F(PreferencesTest, FilesThatAreNotOursLeaveTheStartValues) {
    QByteArray huge = "<root><BBcode>no</BBcode><AutoQuit>yes</AutoQuit><!--";
    huge += QByteArray(2 * 1024 * 1024, 'x');
    huge += "--></root>";
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"empty", ""},
        {"not XML", "BBcode=no\nAutoQuit=yes\n"},
        {"unclosed", "<root><BBcode>no</BBcode><AutoQuit>yes</AutoQuit>"},
        {"only a declaration", "<?xml version=\"1.0\"?>"},
        {"binary", QByteArray("\x00\xff\xfe<root>", 9)},
        {"huge", huge},
        {"internal entity",
         "<!DOCTYPE root [<!ENTITY n \"no\"><!ENTITY y \"yes\">]>"
         "<root><BBcode>&n;</BBcode><AutoQuit>&y;</AutoQuit></root>"},
        {"external entity",
         "<!DOCTYPE root [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
         "<root><URLimage>&x;</URLimage><AutoQuit>yes</AutoQuit></root>"},
        {"entity expansion bomb",
         "<!DOCTYPE root [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
         "<root><BBcode>no</BBcode><URLimage>&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;</URLimage></root>"},
        {"a document type without entities", "<!DOCTYPE root><root><AutoQuit>yes</AutoQuit></root>"},
    };
    for (const auto& [name, content] : cases) {
        WritePreferencesFile(content);
        settings_ = Settings{};
        Load();
        ExpectSettings(Settings{}, name);
        // Left as it was (it is replaced at quit, not at start).
        EXPECT_EQ(ReadAll(FilePath()), content) << name;
    }
    EXPECT_EQ(created_, 0);
    EXPECT_EQ(unsaved_, 0);
}

TEST_F(PreferencesTest, AFolderInPlaceOfTheFileLeavesTheStartValues) {
    ASSERT_TRUE(QDir().mkpath(FilePath()));
    Load();
    ExpectSettings(Settings{}, "folder");
    EXPECT_EQ(created_, 0);
    // And writing over it fails.
    Save();
    EXPECT_EQ(unsaved_, 1);
}

TEST_F(PreferencesTest, ReplacingTheFileLeavesNothingElseBehind) {
    WritePreferencesFile("<root><BBcode>yes</BBcode></root>");
    settings_.bbcode = false;
    Save();
    EXPECT_EQ(WrittenElement(QStringLiteral("BBcode")), QStringLiteral("no"));
    EXPECT_EQ(QDir(configDir_).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("Velmora.plist")});
    EXPECT_EQ(unsaved_, 0);
}

// A write that fails half-way (the file size limit stops it) leaves the old
// file whole and says so; this works for every user, root included.
TEST_F(PreferencesTest, AFailedWriteLeavesTheOldFileWhole) {
    const QByteArray old = "<root><BBcode>no</BBcode></root>";
    WritePreferencesFile(old);
    settings_.urlImage = QString(4096, QLatin1Char('u'));

    WithFileSizeLimit(64, [this] { Save(); });

    EXPECT_EQ(unsaved_, 1);
    EXPECT_EQ(ReadAll(FilePath()), old);
    EXPECT_EQ(QDir(configDir_).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("Velmora.plist")});
}

TEST_F(PreferencesTest, AnUnwritableFolderFailsAndKeepsTheOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind root";
    const QByteArray old = "<root><AutoCut>no</AutoCut></root>";
    WritePreferencesFile(old);
    ASSERT_TRUE(QFile::setPermissions(configDir_, QFile::ReadOwner | QFile::ExeOwner));
    Save();
    QFile::setPermissions(configDir_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(unsaved_, 1);
    EXPECT_EQ(ReadAll(FilePath()), old);
}

// The identity and the age of a file: a replace gives it a new inode, a write
// in place a new modification time.
struct FileStamp {
    bool exists = false;
    ino_t inode = 0;
    time_t modified = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp Stamp(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return {};
    return {true, info.st_ino, info.st_mtim.tv_sec};
}

// Dates the file back to 2001, so that any write to it shows in its time.
void Backdate(const QString& path) {
    const struct timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
}

// Runs work while no process may write a single byte to any file (the size
// limit is 0 and its signal ignored: every write fails): a write that is
// attempted fails and counts as unsaved.
void WithoutAnyWrite(const std::function<void()>& work) { WithFileSizeLimit(0, work); }

TEST_F(PreferencesTest, AQuitThatChangedNothingLeavesTheFileUntouched) {
    const std::vector<Settings> cases = {
        {},
        {false, false, true, true, QStringLiteral("http://www.example.com/photos/"), QStringLiteral("1,2,3,4")},
        {true, true, false, false, QStringLiteral("http://a/?x=1&y=<2>"), QStringLiteral("10,20")},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string where = "settings " + std::to_string(i);
        Set(cases[i]);
        Save();
        const QByteArray content = ReadAll(FilePath());
        Backdate(FilePath());
        const FileStamp before = Stamp(FilePath());
        ASSERT_TRUE(before.exists) << where;

        // The start reads it, the quit writes the same settings back.
        settings_ = Settings{};
        Load();
        WithoutAnyWrite([this] { Save(); });

        EXPECT_EQ(unsaved_, 0) << where << ": a write was attempted";
        EXPECT_EQ(Stamp(FilePath()), before) << where << ": the file was replaced or written";
        EXPECT_EQ(ReadAll(FilePath()), content) << where;
        EXPECT_EQ(QDir(configDir_).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{QStringLiteral("Velmora.plist")})
            << where;
    }
    EXPECT_EQ(created_, 0);
}

// Anything but the exact text of the settings is replaced, atomically: the
// new text goes to a new file renamed into place, so that another name of
// the old file (a hard link elsewhere) keeps the old text whole.
TEST_F(PreferencesTest, AFileThatDiffersInAnyByteIsReplacedAtomically) {
    Save();
    const QByteArray current = ReadAll(FilePath());
    ASSERT_GT(current.size(), 40);
    const qsizetype yes = current.indexOf("<AutoCut>yes<");
    ASSERT_GT(yes, 0);
    QByteArray oneByteOff = current;
    oneByteOff[yes + 9] = 'Y';  // "Yes" reads as yes too, and is the same length
    struct Case {
        const char* name;
        QByteArray old;
        bool kept;  // not taken at start, so kept as Velmora.plist.unread
    };
    const std::vector<Case> cases = {
        {"one byte differs", oneByteOff, false},
        {"one byte more", current + "\n", false},
        {"one byte less", current.left(current.size() - 1), true},
        {"without the declaration", BehindDeclaration(current), false},
        {"empty", QByteArray(), false},
        {"not XML", QByteArray(current.size(), 'x'), true},
    };
    const QString otherName = home_.filePath(QStringLiteral("other-name"));
    const QString keptName = FilePath() + QStringLiteral(".unread");
    for (const auto& [name, old, kept] : cases) {
        WritePreferencesFile(old);
        Backdate(FilePath());
        QFile::remove(otherName);
        QFile::remove(keptName);
        ASSERT_EQ(::link(QFile::encodeName(FilePath()).constData(), QFile::encodeName(otherName).constData()), 0)
            << name;
        const FileStamp before = Stamp(FilePath());

        settings_ = Settings{};
        Save();

        EXPECT_EQ(ReadAll(FilePath()), current) << name;
        const FileStamp after = Stamp(FilePath());
        EXPECT_NE(after.inode, before.inode) << name << ": written in place";
        EXPECT_NE(after.modified, before.modified) << name;
        EXPECT_EQ(ReadAll(otherName), old) << name << ": the old file was changed";
        QStringList expected{QStringLiteral("Velmora.plist")};
        if (kept) {
            expected << QStringLiteral("Velmora.plist.unread");
            EXPECT_EQ(ReadAll(keptName), old) << name;
        }
        EXPECT_EQ(QDir(configDir_).entryList(QDir::Files | QDir::Hidden | QDir::System), expected) << name;
    }
    EXPECT_EQ(unsaved_, 0);
}

TEST_F(PreferencesTest, AChangedSettingIsWrittenAtQuit) {
    Save();
    const FileStamp first = Stamp(FilePath());
    Backdate(FilePath());
    const FileStamp before = Stamp(FilePath());
    ASSERT_NE(first, before);
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"BBcode", [this] { settings_.bbcode = false; }},
        {"AutoCut", [this] { settings_.autoCut = false; }},
        {"AutoQuit", [this] { settings_.autoQuit = true; }},
        {"URLstate", [this] { settings_.url = true; }},
        {"URLimage", [this] { settings_.urlImage = QStringLiteral("http://x/"); }},
        {"windPos", [this] { settings_.windPos = QStringLiteral("24,48,0,1"); }},
    };
    for (const auto& [name, change] : changes) {
        settings_ = Settings{};
        Save();  // back to the start values
        const QByteArray start = ReadAll(FilePath());
        Backdate(FilePath());
        const FileStamp unchanged = Stamp(FilePath());

        change();
        Save();
        EXPECT_NE(ReadAll(FilePath()), start) << name;
        EXPECT_NE(Stamp(FilePath()), unchanged) << name;
        // And it reads back as changed.
        const Settings written = Current();
        settings_ = Settings{};
        settings_.url = !written.url;
        Load();
        ExpectSettings(written, name);
    }
    EXPECT_EQ(unsaved_, 0);
}

// With the settings stored as they are, there is nothing to save, so nothing
// can fail to be saved, even where no file may be written.
TEST_F(PreferencesTest, AnUnchangedFileInAnUnwritableFolderNeedsNoWrite) {
    if (geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind root";
    Save();
    const QByteArray content = ReadAll(FilePath());
    ASSERT_TRUE(QFile::setPermissions(configDir_, QFile::ReadOwner | QFile::ExeOwner));
    Save();
    EXPECT_EQ(unsaved_, 0);
    // A change cannot be stored there, and says so.
    settings_.bbcode = false;
    Save();
    QFile::setPermissions(configDir_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(unsaved_, 1);
    EXPECT_EQ(ReadAll(FilePath()), content);
}

// --- what stands in the file's place -----------------------------------------

std::string KindOf(mode_t mode) {
    if (S_ISLNK(mode)) return "link";
    if (S_ISREG(mode)) return "file";
    if (S_ISDIR(mode)) return "folder";
    if (S_ISFIFO(mode)) return "pipe";
    if (S_ISCHR(mode)) return "character device";
    if (S_ISBLK(mode)) return "block device";
    if (S_ISSOCK(mode)) return "socket";
    return "other";
}

// What stands at a name, without opening it: its kind, inode and mode, and
// for a link its text and what stands at its end.
std::string Describe(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0) return "nothing";
    std::string out =
        KindOf(info.st_mode) + " " + std::to_string(info.st_ino) + " mode " + std::to_string(info.st_mode & 07777);
    if (S_ISLNK(info.st_mode)) {
        char text[4096];
        const ssize_t length = ::readlink(name.constData(), text, sizeof text);
        out += " -> " + std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
        struct stat end {};
        if (::stat(name.constData(), &end) == 0)
            out += " (" + KindOf(end.st_mode) + " " + std::to_string(end.st_ino) + ")";
    }
    return out;
}

// Every name in a folder with what stands there.
std::string DescribeFolder(const QString& folder) {
    std::string out;
    for (const QString& entry :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        out += entry.toStdString() + ": " + Describe(folder + QLatin1Char('/') + entry) + "\n";
    }
    return out;
}

// The text of a symbolic link, or empty when the name is no link.
QString LinkText(const QString& link) {
    char text[4096];
    const ssize_t length = ::readlink(QFile::encodeName(link).constData(), text, sizeof text);
    return length > 0 ? QFile::decodeName(QByteArray(text, length)) : QString();
}

void MakeLink(const QString& target, const QString& link) {
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0)
        << link.toStdString();
}

class ThePlaceOfTheFile : public PreferencesTest {
protected:
    // An empty settings folder, and an empty folder elsewhere for what a
    // link leads to.
    void Clear() {
        QDir(configDir_).removeRecursively();
        QDir(Elsewhere()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(configDir_));
        ASSERT_TRUE(QDir().mkpath(Elsewhere()));
        unsaved_ = 0;
    }
    QString Elsewhere() const { return home_.filePath(QStringLiteral("elsewhere")); }
    QString There(const char* name) const { return Elsewhere() + QLatin1Char('/') + QLatin1String(name); }
    // Both folders, described.
    std::string Snapshot() const {
        return "settings folder:\n" + DescribeFolder(configDir_) + "elsewhere:\n" + DescribeFolder(Elsewhere());
    }
};

struct InPlace {
    const char* name;
    std::function<void(const QString& file, const QString& elsewhere)> make;
};

// A folder, a named pipe, a device, a socket, or a link to one of them, to
// nothing or to another user's file: the quit neither replaces nor follows
// it, and says that the settings could not be saved.
TEST_F(ThePlaceOfTheFile, AnythingButARegularFileOfTheUsersIsLeftAlone) {
    const bool root = ::geteuid() == 0;
    std::vector<InPlace> cases = {
        {"a named pipe",
         [](const QString& f, const QString&) { ASSERT_EQ(::mkfifo(QFile::encodeName(f).constData(), 0600), 0); }},
        {"a link to a named pipe",
         [](const QString& f, const QString& e) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(e + QStringLiteral("/pipe")).constData(), 0600), 0);
             MakeLink(e + QStringLiteral("/pipe"), f);
         }},
        {"a folder", [](const QString& f, const QString&) { ASSERT_TRUE(QDir().mkpath(f)); }},
        {"a link to a folder",
         [](const QString& f, const QString& e) {
             ASSERT_TRUE(QDir().mkpath(e + QStringLiteral("/folder")));
             MakeLink(e + QStringLiteral("/folder"), f);
         }},
        {"a link to nothing", [](const QString& f, const QString& e) { MakeLink(e + QStringLiteral("/nothing"), f); }},
        {"a link to itself", [](const QString& f, const QString&) { MakeLink(f, f); }},
        {"a socket",
         [](const QString& f, const QString&) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             ASSERT_GE(fd, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             const QByteArray name = QFile::encodeName(f);
             ASSERT_LT(static_cast<std::size_t>(name.size()), sizeof address.sun_path);
             std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
             EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ::close(fd);
         }},
        // Root may make a device of its own, the twin of /dev/null, which a
        // replace would turn into a plain file; anyone else links to the
        // real one.
        {"a link to a device",
         [root](const QString& f, const QString& e) {
             QString device = QStringLiteral("/dev/null");
             if (root) {
                 device = e + QStringLiteral("/null");
                 ASSERT_EQ(::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
             }
             MakeLink(device, f);
         }},
    };
    if (root) {
        cases.push_back({"a link to another user's file", [](const QString& f, const QString& e) {
                             const QString theirs = e + QStringLiteral("/theirs.plist");
                             WriteAll(theirs, "<root><BBcode>yes</BBcode></root>");
                             ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
                             MakeLink(theirs, f);
                         }});
    }
    for (const InPlace& c : cases) {
        Clear();
        c.make(FilePath(), Elsewhere());
        const std::string before = Snapshot();
        settings_.bbcode = false;  // something to save
        Save();
        EXPECT_EQ(unsaved_, 1) << c.name;
        EXPECT_EQ(Snapshot(), before) << c.name;
    }
}

struct LinkCase {
    const char* name;
    const char* linkText;    // the link in the settings folder, relative to it or absolute
    const char* secondLink;  // a link elsewhere between the two, or none
};

// Dotfile managers keep the file elsewhere and link to it: the file at the
// link's end is replaced, atomically, and the link stays a link.
TEST_F(ThePlaceOfTheFile, ALinkToARegularFileOfTheUsersHasThatFileReplaced) {
    const std::vector<LinkCase> cases = {
        {"an absolute link", nullptr, nullptr},
        {"a relative link", "../elsewhere/velmora.plist", nullptr},
        {"a link to a link", nullptr, "second-link"},
    };
    for (const LinkCase& c : cases) {
        Clear();
        const QString target = There("velmora.plist");
        WriteAll(target, "<root><BBcode>yes</BBcode><URLimage>http://kept.example/</URLimage></root>");
        Backdate(target);
        QString linkText = c.linkText ? QString::fromLatin1(c.linkText) : target;
        if (c.secondLink) {
            MakeLink(target, There(c.secondLink));
            linkText = There(c.secondLink);
        }
        MakeLink(linkText, FilePath());
        const FileStamp before = Stamp(target);

        settings_ = Settings{};
        Load();
        EXPECT_EQ(settings_.urlImage, QStringLiteral("http://kept.example/")) << c.name;
        settings_.bbcode = false;
        Save();

        EXPECT_EQ(unsaved_, 0) << c.name;
        EXPECT_EQ(LinkText(FilePath()), linkText) << c.name << ": the link was replaced";
        const FileStamp after = Stamp(target);
        EXPECT_NE(after.inode, before.inode) << c.name << ": written in place";
        EXPECT_EQ(WrittenElement(QStringLiteral("BBcode")), QStringLiteral("no")) << c.name;
        EXPECT_EQ(WrittenElement(QStringLiteral("URLimage")), QStringLiteral("http://kept.example/")) << c.name;
        // Nothing else beside the link or the file.
        EXPECT_EQ(QDir(configDir_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("Velmora.plist")})
            << c.name;
        QStringList elsewhere{QStringLiteral("velmora.plist")};
        if (c.secondLink) elsewhere.prepend(QString::fromLatin1(c.secondLink));
        EXPECT_EQ(QDir(Elsewhere()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  elsewhere)
            << c.name;
    }
}

// --- a file that the start does not take ---------------------------------------

QByteArray WithAddress(const QByteArray& head, const QByteArray& tail = {}) {
    return head + "<root><BBcode>no</BBcode><URLimage>http://www.example.com/my-photos/</URLimage>" + tail + "</root>";
}

class NotTaken : public ThePlaceOfTheFile {
protected:
    QString Kept(int n = 1) const {
        return FilePath() + QStringLiteral(".unread") + (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
    }
    QStringList Names() const {
        return QDir(configDir_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // A start that does not take the file, and a quit after a change.
    void RunWith(const QByteArray& content) {
        WriteAll(FilePath(), content);
        settings_ = Settings{};
        Load();
        ExpectSettings(Settings{}, "start values while the file is not taken");
        settings_.autoCut = false;
        Save();
    }
};

TEST_F(NotTaken, IsKeptBesideTheNewFileAndStaysThere) {
    QByteArray longComment = "<!--" + QByteArray(70 * 1024, 'c') + "-->";
    struct Case {
        const char* name;
        QByteArray content;
    };
    const std::vector<Case> cases = {
        {"a document type", WithAddress("<?xml version=\"1.0\"?><!DOCTYPE root>")},
        {"over 64 KiB", WithAddress({}, longComment)},
        {"not well-formed", WithAddress({}, "<AutoCut>")},
        {"an entity", WithAddress("<!DOCTYPE root [<!ENTITY y \"yes\">]>", "<AutoQuit>&y;</AutoQuit>")},
        {"not XML", QByteArray("BBcode=no\nURLimage=http://www.example.com/my-photos/\n")},
    };
    for (const Case& c : cases) {
        Clear();
        RunWith(c.content);
        EXPECT_EQ(unsaved_, 0) << c.name;
        EXPECT_EQ(ReadAll(Kept()), c.content) << c.name;
        EXPECT_EQ(WrittenElement(QStringLiteral("AutoCut")), QStringLiteral("no")) << c.name;
        EXPECT_EQ(Names(), (QStringList{QStringLiteral("Velmora.plist"), QStringLiteral("Velmora.plist.unread")}))
            << c.name;

        // The next runs read the new file and leave the copy as it is.
        for (int run = 0; run < 2; ++run) {
            settings_ = Settings{};
            Load();
            EXPECT_FALSE(settings_.autoCut) << c.name;
            settings_.bbcode = run == 0;
            Save();
            EXPECT_EQ(ReadAll(Kept()), c.content) << c.name << ", run " << run;
            EXPECT_EQ(Names().size(), 2) << c.name << ", run " << run;
        }
    }
}

// Each file not taken gets a copy of its own; the same bytes again are
// already kept.
TEST_F(NotTaken, KeptCopiesAreNeverOverwritten) {
    Clear();
    const QByteArray a = WithAddress("<!DOCTYPE root>");
    const QByteArray b = WithAddress({}, "<unclosed>");
    const QByteArray c = "not XML at all";
    for (const QByteArray& content : {a, b, a, b, c}) RunWith(content);
    EXPECT_EQ(unsaved_, 0);
    EXPECT_EQ(ReadAll(Kept(1)), a);
    EXPECT_EQ(ReadAll(Kept(2)), b);
    EXPECT_EQ(ReadAll(Kept(3)), c);
    EXPECT_EQ(Names(),
              (QStringList{QStringLiteral("Velmora.plist"),
                           QStringLiteral("Velmora.plist.unread"),
                           QStringLiteral("Velmora.plist.unread-2"),
                           QStringLiteral("Velmora.plist.unread-3")}));
}

TEST_F(NotTaken, AnEmptyFileIsReplacedWithoutACopy) {
    Clear();
    RunWith(QByteArray());
    EXPECT_EQ(unsaved_, 0);
    EXPECT_EQ(Names(), QStringList{QStringLiteral("Velmora.plist")});
    EXPECT_EQ(WrittenElement(QStringLiteral("AutoCut")), QStringLiteral("no"));
}

// A write that fails leaves the file in its place and no copy of it.
TEST_F(NotTaken, AFailedWriteLeavesTheFileAndNoCopy) {
    Clear();
    const QByteArray old = WithAddress("<!DOCTYPE root>");
    WriteAll(FilePath(), old);
    settings_ = Settings{};
    Load();
    settings_.urlImage = QString(4096, QLatin1Char('u'));

    WithFileSizeLimit(64, [this] { Save(); });

    EXPECT_EQ(unsaved_, 1);
    EXPECT_EQ(ReadAll(FilePath()), old);
    EXPECT_EQ(Names(), QStringList{QStringLiteral("Velmora.plist")});
}

// With every name for a copy taken by other files, the file is not
// replaced: the settings of this run are lost, not the file.
TEST_F(NotTaken, AFileThatCannotBeKeptIsNotReplaced) {
    Clear();
    for (int n = 1; n <= 99; ++n) WriteAll(Kept(n), "other " + QByteArray::number(n));
    const QByteArray old = WithAddress("<!DOCTYPE root>");
    RunWith(old);
    EXPECT_EQ(unsaved_, 1);
    EXPECT_EQ(ReadAll(FilePath()), old);
    EXPECT_EQ(ReadAll(Kept(1)), "other 1");
    EXPECT_EQ(Names().size(), 100);
}

// Through a link, the copy lies beside the file the link leads to.
TEST_F(NotTaken, ThroughALinkTheCopyLiesBesideTheLinkedFile) {
    Clear();
    const QString target = There("velmora.plist");
    const QByteArray old = WithAddress("<!DOCTYPE root>");
    WriteAll(target, old);
    MakeLink(target, FilePath());
    settings_ = Settings{};
    Load();
    settings_.autoCut = false;
    Save();
    EXPECT_EQ(unsaved_, 0);
    EXPECT_EQ(LinkText(FilePath()), target);
    EXPECT_EQ(ReadAll(There("velmora.plist.unread")), old);
    EXPECT_EQ(WrittenElement(QStringLiteral("AutoCut")), QStringLiteral("no"));
    EXPECT_EQ(Names(), QStringList{QStringLiteral("Velmora.plist")});
}

TEST_F(NotTaken, AnUnreadableFileIsKept) {
    if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind root";
    Clear();
    const QByteArray old = WithAddress({});
    WriteAll(FilePath(), old);
    ASSERT_TRUE(QFile::setPermissions(FilePath(), QFileDevice::WriteOwner));
    settings_ = Settings{};
    Load();
    ExpectSettings(Settings{}, "unreadable");
    Save();
    EXPECT_EQ(unsaved_, 0);
    ASSERT_TRUE(QFile::setPermissions(Kept(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(ReadAll(Kept()), old);
}

}  // namespace
