// The preferences file: first start, round trips, hand-made files, the
// windPos rules, the atomic replace and files that are not ours.
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "RecordingPlatform.h"
#include "settings/Preferences.h"

namespace prefs = velmora::preferences;
using velmora::testing::PlatformLog;
using velmora::testing::RecordingPlatform;

namespace {

const char kFirstStart[] =
    "<root><BBcode>yes</BBcode><AutoCut>yes</AutoCut><AutoQuit>no</AutoQuit>"
    "<URLstate>no</URLstate><URLimage></URLimage><windPos>24,48,0,0</windPos></root>";

struct Settings {
    bool bbcode = true;
    bool autoCut = true;
    bool autoQuit = false;
    bool url = false;
    QString urlImage;
    QString windPos = QStringLiteral("24,48,0,0");
};

Settings Current() {
    return {prefs::g_ButtBBcode, prefs::g_ButtAutoCut, prefs::g_autoQuit,
            prefs::g_ButtURL,    prefs::g_URLimage,    prefs::g_windPos};
}

void Set(const Settings& s) {
    prefs::g_ButtBBcode = s.bbcode;
    prefs::g_ButtAutoCut = s.autoCut;
    prefs::g_autoQuit = s.autoQuit;
    prefs::g_ButtURL = s.url;
    prefs::g_URLimage = s.urlImage;
    prefs::g_windPos = s.windPos;
}

void ExpectSettings(const Settings& expected, const std::string& where) {
    const Settings got = Current();
    EXPECT_EQ(got.bbcode, expected.bbcode) << where << ": BBcode";
    EXPECT_EQ(got.autoCut, expected.autoCut) << where << ": AutoCut";
    EXPECT_EQ(got.autoQuit, expected.autoQuit) << where << ": AutoQuit";
    EXPECT_EQ(got.url, expected.url) << where << ": URLstate";
    EXPECT_EQ(got.urlImage, expected.urlImage) << where << ": URLimage";
    EXPECT_EQ(got.windPos, expected.windPos) << where << ": windPos";
}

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

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        configDir_ = home_.filePath(QStringLiteral("config"));
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configDir_));
        velmora::platform::SetPlatform(std::make_unique<RecordingPlatform>(log_));
        prefs::g_ButtURL = false;
        prefs::AssignStartValues();
    }
    void TearDown() override {
        velmora::platform::SetPlatform(nullptr);
        qputenv("XDG_CONFIG_HOME", savedConfig_);
    }
    QString FilePath() const { return configDir_ + QStringLiteral("/Velmora.plist"); }
    void WritePrefs(const QByteArray& bytes) {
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
    PlatformLog log_;
};

TEST_F(PreferencesTest, FileLiesInTheUsersConfigFolder) {
    EXPECT_EQ(prefs::PreferencesFilePath(), FilePath());
}

TEST_F(PreferencesTest, FirstStartBeepsOnceAndWritesTheStartValues) {
    ASSERT_FALSE(QDir(configDir_).exists());
    prefs::ReadPref();
    EXPECT_EQ(log_.beeps, 1);
    EXPECT_TRUE(log_.messages.isEmpty());
    const QByteArray content = ReadAll(FilePath());
    EXPECT_EQ(BehindDeclaration(content), QByteArray(kFirstStart)) << content.constData();
    ExpectSettings(Settings{}, "first start");

    // The file now exists: the next start reads it without a beep.
    prefs::ReadPref();
    EXPECT_EQ(log_.beeps, 1);
    EXPECT_EQ(ReadAll(FilePath()), content);
}

TEST_F(PreferencesTest, StartValuesAreAssignedAgain) {
    Set({false, false, true, true, QStringLiteral("http://x/"), QStringLiteral("1,2,3,4")});
    prefs::g_prefname = QStringLiteral("Other.plist");
    prefs::AssignStartValues();
    EXPECT_EQ(prefs::g_prefname, QStringLiteral("Velmora.plist"));
    // g_ButtURL keeps its value: it is only set when the program loads.
    ExpectSettings({true, true, false, true, QString(), QStringLiteral("24,48,0,0")}, "start values");
}

TEST_F(PreferencesTest, WrittenSettingsReadBackTheSame) {
    const std::vector<Settings> cases = {
        {},
        {false, false, true, true, QStringLiteral("http://www.example.com/photos/"), QStringLiteral("1,2,3,4")},
        {true, false, false, true, QString(), QStringLiteral("24,48,0,0")},
        {false, true, true, false, QStringLiteral("http://a.example/?x=1&y=<2>&amp;"), QStringLiteral("5,6,7,8")},
        {true, true, false, true, QStringLiteral("ftp://no-http-here/Ünïcode ✓/\"quoted\" 'single'"),
         QStringLiteral("-1,0,,9")},
        {true, true, true, true, QStringLiteral("  padded  "), QStringLiteral("a,b,c,d")},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Set(cases[i]);
        prefs::CreatePref();
        prefs::AssignStartValues();
        prefs::g_ButtURL = !cases[i].url;
        prefs::ReadPref();
        ExpectSettings(cases[i], "round trip " + std::to_string(i));
    }
    EXPECT_EQ(log_.beeps, 0);
    EXPECT_TRUE(log_.messages.isEmpty());
}

TEST_F(PreferencesTest, SpecialCharactersAreEscapedInTheFile) {
    prefs::g_URLimage = QStringLiteral("http://a/b?c=1&d=<e>");
    prefs::CreatePref();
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
        {"capital YES", "<root><BBcode>no</BBcode><AutoQuit>YES</AutoQuit><URLstate>Yes</URLstate></root>",
         with([](Settings& s) { s.bbcode = false; s.autoQuit = true; s.url = true; })},
        {"true, 1, leading blank, empty read as no",
         "<root><BBcode>true</BBcode><AutoCut>1</AutoCut><URLstate> yes</URLstate><AutoQuit></AutoQuit></root>",
         with([](Settings& s) { s.bbcode = false; s.autoCut = false; })},
        {"empty-element tags", "<root><BBcode/><URLimage/><windPos/></root>",
         with([](Settings& s) { s.bbcode = false; s.windPos = QString(); })},
        {"names in another letter case",
         "<root><autocut>no</autocut><URLIMAGE>http://x.example/</URLIMAGE><WINDPOS>1,2,3,4</WINDPOS>"
         "<autoquit>yes</autoquit><urlstate>yes</urlstate><bbCODE>no</bbCODE></root>",
         with([](Settings& s) {
             s.autoCut = false; s.urlImage = QStringLiteral("http://x.example/");
             s.windPos = QStringLiteral("1,2,3,4"); s.autoQuit = true; s.url = true; s.bbcode = false;
         })},
        {"indentation and line breaks",
         "<?xml version=\"1.0\"?>\n<root>\n  <BBcode>no</BBcode>\n\t<AutoCut>no</AutoCut>\n  "
         "<URLimage>http://i.example/</URLimage>\n</root>\n",
         with([](Settings& s) { s.bbcode = false; s.autoCut = false; s.urlImage = QStringLiteral("http://i.example/"); })},
        {"only AutoQuit", "<root><AutoQuit>yes</AutoQuit></root>",
         with([](Settings& s) { s.autoQuit = true; })},
        {"the later of two elements wins", "<root><BBcode>yes</BBcode><BBcode>no</BBcode></root>",
         with([](Settings& s) { s.bbcode = false; })},
        {"a root of another name", "<settings><AutoCut>no</AutoCut></settings>",
         with([](Settings& s) { s.autoCut = false; })},
        {"comments and foreign elements are passed over",
         "<root><!-- BBcode --><Other>no</Other><AutoCut attr=\"1\">no</AutoCut><x><BBcode>no</BBcode></x></root>",
         with([](Settings& s) { s.autoCut = false; })},
        {"a base address without http:// is kept",
         "<root><URLimage>www.example.com/pics</URLimage></root>",
         with([](Settings& s) { s.urlImage = QStringLiteral("www.example.com/pics"); })},
        {"text is taken untrimmed", "<root><URLimage> http://a/ </URLimage><windPos>1,2</windPos></root>",
         with([](Settings& s) { s.urlImage = QStringLiteral(" http://a/ "); s.windPos = QStringLiteral("1,2"); })},
        {"escaped characters", "<root><URLimage>http://a/?b=1&amp;c=&lt;d&gt;</URLimage></root>",
         with([](Settings& s) { s.urlImage = QStringLiteral("http://a/?b=1&c=<d>"); })},
        {"an element without text empties the setting",
         "<root><URLimage></URLimage><windPos></windPos></root>",
         with([](Settings& s) { s.windPos = QString(); })},
        {"white space alone is a value too", "<root><URLimage>  </URLimage><windPos>\n</windPos></root>",
         with([](Settings& s) { s.urlImage = QStringLiteral("  "); s.windPos = QStringLiteral("\n"); })},
        {"the value is that of the first child node",
         "<root><URLimage><!--note-->http://a/</URLimage><windPos><![CDATA[1<2]]></windPos>"
         "<BBcode><b>yes</b>yes</BBcode><AutoQuit>yes<![CDATA[no]]></AutoQuit></root>",
         with([](Settings& s) {
             s.urlImage = QStringLiteral("note"); s.windPos = QStringLiteral("1<2");
             s.bbcode = false; s.autoQuit = true;
         })},
        {"a processing instruction first", "<root><URLimage><?pi data?>x</URLimage></root>",
         with([](Settings& s) { s.urlImage = QStringLiteral("data"); })},
        {"nothing at all in the root", "<root/>", start},
    };
    for (const HandMadeCase& c : cases) {
        WritePrefs(c.content);
        prefs::AssignStartValues();
        prefs::g_ButtURL = false;
        prefs::g_URLimage = QStringLiteral("before");  // an empty URLimage must replace it
        prefs::ReadPref();
        Settings expected = c.expected;
        if (!QByteArray(c.content).contains("URLimage") && !QByteArray(c.content).contains("URLIMAGE"))
            expected.urlImage = QStringLiteral("before");
        ExpectSettings(expected, c.name);
    }
    EXPECT_EQ(log_.beeps, 0);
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
        prefs::g_windPos = stored;
        prefs::CreatePref();
        EXPECT_EQ(WrittenElement(QStringLiteral("windPos")), written) << stored.toStdString();
        // Written, not kept: the setting itself is left as it was.
        EXPECT_EQ(prefs::g_windPos, stored);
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
        WritePrefs(content);
        prefs::AssignStartValues();
        prefs::ReadPref();
        ExpectSettings(Settings{}, name);
        // Left as it was (it is replaced at quit, not at start).
        EXPECT_EQ(ReadAll(FilePath()), content) << name;
    }
    EXPECT_EQ(log_.beeps, 0);
    EXPECT_TRUE(log_.messages.isEmpty());
}

TEST_F(PreferencesTest, AFolderInPlaceOfTheFileLeavesTheStartValues) {
    ASSERT_TRUE(QDir().mkpath(FilePath()));
    prefs::ReadPref();
    ExpectSettings(Settings{}, "folder");
    EXPECT_EQ(log_.beeps, 0);
    // And writing over it fails with the message.
    prefs::CreatePref();
    EXPECT_EQ(log_.messages, QStringList{QStringLiteral("Error : Impossible to save preferences !!! (#2)")});
}

TEST_F(PreferencesTest, ReplacingTheFileLeavesNothingElseBehind) {
    WritePrefs("old content");
    prefs::g_ButtBBcode = false;
    prefs::CreatePref();
    EXPECT_EQ(WrittenElement(QStringLiteral("BBcode")), QStringLiteral("no"));
    EXPECT_EQ(QDir(configDir_).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("Velmora.plist")});
    EXPECT_TRUE(log_.messages.isEmpty());
}

// A write that fails half-way (the file size limit stops it) leaves the old
// file whole and says so; this works for every user, root included.
TEST_F(PreferencesTest, AFailedWriteLeavesTheOldFileWhole) {
    const QByteArray old = "<root><BBcode>no</BBcode></root>";
    WritePrefs(old);
    prefs::g_URLimage = QString(4096, QLatin1Char('u'));

    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    prefs::CreatePref();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    EXPECT_EQ(log_.messages, QStringList{QStringLiteral("Error : Impossible to save preferences !!! (#2)")});
    EXPECT_EQ(ReadAll(FilePath()), old);
    EXPECT_EQ(QDir(configDir_).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("Velmora.plist")});
}

TEST_F(PreferencesTest, AnUnwritableFolderShowsTheMessageAndKeepsTheOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind root";
    const QByteArray old = "<root><AutoCut>no</AutoCut></root>";
    WritePrefs(old);
    ASSERT_TRUE(QFile::setPermissions(configDir_, QFile::ReadOwner | QFile::ExeOwner));
    prefs::CreatePref();
    QFile::setPermissions(configDir_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(log_.messages, QStringList{QStringLiteral("Error : Impossible to save preferences !!! (#2)")});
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
// attempted fails and shows the message.
void WithoutAnyWrite(const std::function<void()>& work) {
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit none = saved;
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    work();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);
}

TEST_F(PreferencesTest, AQuitThatChangedNothingLeavesTheFileUntouched) {
    const std::vector<Settings> cases = {
        {},
        {false, false, true, true, QStringLiteral("http://www.example.com/photos/"), QStringLiteral("1,2,3,4")},
        {true, true, false, false, QStringLiteral("http://a/?x=1&y=<2>"), QStringLiteral("10,20")},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string where = "settings " + std::to_string(i);
        Set(cases[i]);
        prefs::CreatePref();
        const QByteArray content = ReadAll(FilePath());
        Backdate(FilePath());
        const FileStamp before = Stamp(FilePath());
        ASSERT_TRUE(before.exists) << where;

        // The start reads it, the quit writes the same settings back.
        prefs::AssignStartValues();
        prefs::ReadPref();
        WithoutAnyWrite([] { prefs::CreatePref(); });

        EXPECT_TRUE(log_.messages.isEmpty()) << where << ": a write was attempted";
        EXPECT_EQ(Stamp(FilePath()), before) << where << ": the file was replaced or written";
        EXPECT_EQ(ReadAll(FilePath()), content) << where;
        EXPECT_EQ(QDir(configDir_).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{QStringLiteral("Velmora.plist")})
            << where;
    }
    EXPECT_EQ(log_.beeps, 0);
}

// Anything but the exact text of the settings is replaced, atomically: the
// new text goes to a new file renamed into place, so that another name of
// the old file (a hard link elsewhere) keeps the old text whole.
TEST_F(PreferencesTest, AFileThatDiffersInAnyByteIsReplacedAtomically) {
    prefs::CreatePref();
    const QByteArray current = ReadAll(FilePath());
    ASSERT_GT(current.size(), 40);
    const qsizetype yes = current.indexOf("<AutoCut>yes<");
    ASSERT_GT(yes, 0);
    QByteArray oneByteOff = current;
    oneByteOff[yes + 9] = 'Y';  // "Yes" reads as yes too, and is the same length
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"one byte differs", oneByteOff},
        {"one byte more", current + "\n"},
        {"one byte less", current.left(current.size() - 1)},
        {"without the declaration", BehindDeclaration(current)},
        {"empty", QByteArray()},
        {"not XML", QByteArray(current.size(), 'x')},
    };
    const QString otherName = home_.filePath(QStringLiteral("other-name"));
    for (const auto& [name, old] : cases) {
        WritePrefs(old);
        Backdate(FilePath());
        QFile::remove(otherName);
        ASSERT_EQ(::link(QFile::encodeName(FilePath()).constData(), QFile::encodeName(otherName).constData()), 0)
            << name;
        const FileStamp before = Stamp(FilePath());

        prefs::AssignStartValues();
        prefs::CreatePref();

        EXPECT_EQ(ReadAll(FilePath()), current) << name;
        const FileStamp after = Stamp(FilePath());
        EXPECT_NE(after.inode, before.inode) << name << ": written in place";
        EXPECT_NE(after.modified, before.modified) << name;
        EXPECT_EQ(ReadAll(otherName), old) << name << ": the old file was changed";
        EXPECT_EQ(QDir(configDir_).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{QStringLiteral("Velmora.plist")})
            << name;
    }
    EXPECT_TRUE(log_.messages.isEmpty());
}

TEST_F(PreferencesTest, AChangedSettingIsWrittenAtQuit) {
    prefs::CreatePref();
    const FileStamp first = Stamp(FilePath());
    Backdate(FilePath());
    const FileStamp before = Stamp(FilePath());
    ASSERT_NE(first, before);
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"BBcode", [] { prefs::g_ButtBBcode = false; }},
        {"AutoCut", [] { prefs::g_ButtAutoCut = false; }},
        {"AutoQuit", [] { prefs::g_autoQuit = true; }},
        {"URLstate", [] { prefs::g_ButtURL = true; }},
        {"URLimage", [] { prefs::g_URLimage = QStringLiteral("http://x/"); }},
        {"windPos", [] { prefs::g_windPos = QStringLiteral("24,48,0,1"); }},
    };
    for (const auto& [name, change] : changes) {
        prefs::g_ButtURL = false;
        prefs::AssignStartValues();
        prefs::CreatePref();  // back to the start values
        const QByteArray start = ReadAll(FilePath());
        Backdate(FilePath());
        const FileStamp unchanged = Stamp(FilePath());

        change();
        prefs::CreatePref();
        EXPECT_NE(ReadAll(FilePath()), start) << name;
        EXPECT_NE(Stamp(FilePath()), unchanged) << name;
        // And it reads back as changed.
        const Settings written = Current();
        prefs::AssignStartValues();
        prefs::g_ButtURL = !written.url;
        prefs::ReadPref();
        ExpectSettings(written, name);
    }
    EXPECT_TRUE(log_.messages.isEmpty());
}

// With the settings stored as they are, there is nothing to save, so nothing
// can fail to be saved: no message, even where no file may be written.
TEST_F(PreferencesTest, AnUnchangedFileInAnUnwritableFolderNeedsNoMessage) {
    if (geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind root";
    prefs::CreatePref();
    const QByteArray content = ReadAll(FilePath());
    ASSERT_TRUE(QFile::setPermissions(configDir_, QFile::ReadOwner | QFile::ExeOwner));
    prefs::CreatePref();
    EXPECT_TRUE(log_.messages.isEmpty());
    // A change cannot be stored there, and says so.
    prefs::g_ButtBBcode = false;
    prefs::CreatePref();
    QFile::setPermissions(configDir_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(log_.messages, QStringList{QStringLiteral("Error : Impossible to save preferences !!! (#2)")});
    EXPECT_EQ(ReadAll(FilePath()), content);
}

// Special files in the file's place are not taken for the settings, and the
// quit neither waits on them nor keeps them.
TEST_F(PreferencesTest, ASpecialFileInThePlaceOfTheFileIsReplaced) {
    prefs::CreatePref();
    const QByteArray current = ReadAll(FilePath());
    const QString target = home_.filePath(QStringLiteral("target"));
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(FilePath()).constData(), 0600), 0); }},
        {"a dangling link",
         [&] { ASSERT_TRUE(QFile::link(home_.filePath(QStringLiteral("nothing-here")), FilePath())); }},
        {"a link to a file that holds the settings", [&] {
             WriteAll(target, current);
             ASSERT_TRUE(QFile::link(target, FilePath()));
         }},
    };
    for (const auto& [name, make] : cases) {
        QFile::remove(FilePath());
        QFile::remove(target);
        make();
        prefs::CreatePref();
        // A pipe opened for reading would wait for a writer: it got here.
        EXPECT_EQ(ReadAll(FilePath()), current) << name;
    }
    EXPECT_TRUE(log_.messages.isEmpty());
}

}  // namespace
