// The application's start and quit: the preferences file read at start and
// written at each change and at quit, the start-up splash and the About item.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "UiTest.h"
#include "ui/MenuBar.h"
#include "ui/AboutWindow.h"
#include "ui/UrlWindow.h"

namespace velmora::uitest {
namespace {

using cases::PrintTo;

// The whole file as a first start must write it, minus the XML declaration. The comparison is byte
// for byte, so the order of the elements and the lack of white space between them count too.
constexpr const char* kFirstStartFile =
    "<root><BBcode>yes</BBcode><AutoCut>yes</AutoCut><AutoQuit>no</AutoQuit><URLstate>no</URLstate>"
    "<URLimage></URLimage><windPos>24,48,0,0</windPos></root>";

constexpr const char* kSaveError = "Error : Impossible to save preferences !!! (#2)";

// Brings a written file into the form the expected texts use. Only the declaration, the spelling
// of an empty URLimage and the outer white space are evened out; a line break or indent between
// two elements still makes a comparison fail.
QByteArray WithoutDeclaration(QByteArray xml) {
    if (xml.startsWith("<?xml")) xml = xml.mid(xml.indexOf("?>") + 2);
    // XML allows both spellings of an empty element, and they mean the same.
    xml.replace("<URLimage/>", "<URLimage></URLimage>");
    return xml.trimmed();
}

// Processes events until done() holds (the splash's timer, shortened).
bool ProcessUntil(const std::function<bool()>& done) {
    // Each pass gives events up to about 5 ms but may return sooner when none wait, hence the high
    // count. The bound ends the test if the condition never comes true, and the last line asks
    // done() once more so that the final pass counts.
    for (int i = 0; i < 200000 && !done(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

class Startup : public UiTest {};

TEST_F(Startup, FirstStartBeepsOnceWritesTheFileAndShowsTheSplash) {
    ASSERT_FALSE(QFile::exists(PrefsPath()));
    ui::MainWindow* window = Start(true);
    EXPECT_EQ(fake_->beeps, 1);
    EXPECT_EQ(WithoutDeclaration(ReadPrefsFile()), QByteArray(kFirstStartFile));
    EXPECT_TRUE(window->bbcodeBox->isChecked());
    EXPECT_TRUE(window->clipboardBox->isChecked());
    EXPECT_FALSE(window->pictureUrlBox->isChecked());
    EXPECT_TRUE(window->pictureUrlBox->isEnabled());
    EXPECT_TRUE(window->afterCutButton->isEnabled());
    EXPECT_EQ(window->AfterCutRow(), 0);
    ui::AboutWindow* about = ui::AboutWindow::Existing();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_TRUE(about->splashTimer->isActive());
    EXPECT_FALSE(about->SplashOver());
    EXPECT_FALSE(window->AddressRejected());
}

// There is no file, and none can be written (a file stands in the settings
// folder's place): the start beeps, says so, and runs on with the start
// values.
TEST_F(Startup, AFirstStartThatCannotWriteTheFileSaysSo) {
    ASSERT_TRUE(WriteFile(ConfigFolder(), "not a folder"));
    ui::MainWindow* window = Start();
    EXPECT_EQ(fake_->beeps, 1);
    EXPECT_EQ(fake_->messages, QStringList{QString::fromLatin1(kSaveError)});
    EXPECT_TRUE(window->bbcodeBox->isChecked());
    EXPECT_TRUE(window->clipboardBox->isChecked());
    EXPECT_EQ(app_->CurrentSettings(), preferences::Settings{});
    EXPECT_TRUE(QFileInfo(ConfigFolder()).isFile());
}

// One stored file and what the start makes of it. The splash is left out only when autoCut and
// autoQuit are both on; either one alone keeps it.
struct StoredCase {
    const char* name;
    bool bbcode, autoCut, autoQuit, url;
    bool splashShown;
};

class StoredSettings : public UiTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredSettings, AreShownByTheWindowAndDecideTheSplash) {
    const StoredCase& c = GetParam();
    WritePreferencesFile(Prefs(c.bbcode, c.autoCut, c.autoQuit, c.url, QStringLiteral("ftp://not-checked.example/")));
    ui::MainWindow* window = Start(true);
    EXPECT_EQ(fake_->beeps, 0);
    EXPECT_EQ(window->bbcodeBox->isChecked(), c.bbcode);
    EXPECT_EQ(window->clipboardBox->isChecked(), c.autoCut);
    EXPECT_EQ(window->pictureUrlBox->isChecked(), c.url);
    EXPECT_EQ(window->pictureUrlBox->isEnabled(), c.bbcode);
    EXPECT_EQ(window->afterCutButton->isEnabled(), c.autoCut);
    EXPECT_EQ(window->AfterCutRow(), c.autoQuit ? 1 : 0);
    EXPECT_FALSE(window->loadingUrlBox());
    // The controls taking the stored values is no change: the file stays
    // as it was, byte for byte.
    EXPECT_EQ(ReadPrefsFile(),
              Prefs(c.bbcode, c.autoCut, c.autoQuit, c.url, QStringLiteral("ftp://not-checked.example/")));
    EXPECT_EQ(app_->CurrentSettings().urlImage, QStringLiteral("ftp://not-checked.example/"));
    // A stored address is not judged at start.
    EXPECT_FALSE(window->AddressRejected());
    EXPECT_TRUE(fake_->messages.isEmpty());
    ui::AboutWindow* about = ui::AboutWindow::Existing();
    EXPECT_EQ(about != nullptr && about->isVisible(), c.splashShown);
    EXPECT_EQ(about != nullptr && !about->SplashOver(), c.splashShown);
}

INSTANTIATE_TEST_SUITE_P(Files,
                         StoredSettings,
                         ::testing::Values(StoredCase{"AllOff", false, false, false, false, true},
                                           StoredCase{"AllOn", true, true, true, true, false},
                                           StoredCase{"QuickModeNoSplash", true, true, true, false, false},
                                           StoredCase{"AutoQuitWithoutCutKeepsSplash", true, false, true, false, true},
                                           StoredCase{"PlainWithUrl", false, true, false, true, true}),
                         ParamName());

TEST_F(Startup, MalformedFileLeavesTheStartValues) {
    WritePreferencesFile("<root><BBcode>no</BBcode><AutoCut>");
    ui::MainWindow* window = Start();
    EXPECT_TRUE(window->bbcodeBox->isChecked());
    EXPECT_TRUE(window->clipboardBox->isChecked());
    EXPECT_TRUE(window->isVisible());
}

enum class QuitWay { CloseWindow, QuitItem, QuitAfterCut };

struct QuitCase {
    const char* name;
    QuitWay way;
};

class Quitting : public UiTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(Quitting, EveryWayStoresTheCurrentSettings) {
    WritePreferencesFile(Prefs(true, true, false, false, QStringLiteral("http://a.example/&<b>/")));
    ui::MainWindow* window = Start();
    QTest::mouseClick(window->bbcodeBox, Qt::LeftButton);  // BBcode off
    switch (GetParam().way) {
    case QuitWay::CloseWindow: window->close(); break;
    case QuitWay::QuitItem: ui::MenuBar::Instance()->Item(QStringLiteral("quit"))->trigger(); break;
    case QuitWay::QuitAfterCut:
        window->ChooseAfterCutRow(1);
        app_->OpenDocument(Picture(QStringLiteral("last.jpg")));
        break;
    }
    EXPECT_EQ(quits_, 1);
    const QByteArray autoQuit = GetParam().way == QuitWay::QuitAfterCut ? "yes" : "no";
    EXPECT_EQ(WithoutDeclaration(ReadPrefsFile()),
              "<root><BBcode>no</BBcode><AutoCut>yes</AutoCut><AutoQuit>" + autoQuit +
                  "</AutoQuit><URLstate>no</URLstate><URLimage>http://a.example/&amp;&lt;b>/</URLimage>"
                  "<windPos>24,48,0,0</windPos></root>");
}

INSTANTIATE_TEST_SUITE_P(Ways,
                         Quitting,
                         ::testing::Values(QuitCase{"CloseWindow", QuitWay::CloseWindow},
                                           QuitCase{"QuitItem", QuitWay::QuitItem},
                                           QuitCase{"QuitAfterCut", QuitWay::QuitAfterCut}),
                         ParamName());

// Each change of a setting is in the file at once, with no quit: a display
// or compositor that goes away ends the program without one.
enum class Change { BbcodeBox, ClipboardBox, AfterCutRow, UrlBoxUntick };

struct ChangeCase {
    const char* name;
    Change change;
    bool bbcode, autoCut, autoQuit, url;  // the settings after the change
};

class StoredOnChange : public UiTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(StoredOnChange, TheFileHoldsTheChangeWithoutAQuit) {
    const ChangeCase& c = GetParam();
    const QString address = QStringLiteral("http://a.example/");
    WritePreferencesFile(Prefs(true, true, false, true, address));
    ui::MainWindow* window = Start();
    switch (c.change) {
    case Change::BbcodeBox: QTest::mouseClick(window->bbcodeBox, Qt::LeftButton); break;
    case Change::ClipboardBox: QTest::mouseClick(window->clipboardBox, Qt::LeftButton); break;
    case Change::AfterCutRow: window->ChooseAfterCutRow(1); break;
    case Change::UrlBoxUntick: QTest::mouseClick(window->pictureUrlBox, Qt::LeftButton); break;
    }
    EXPECT_EQ(quits_, 0);
    EXPECT_EQ(WithoutDeclaration(ReadPrefsFile()), Prefs(c.bbcode, c.autoCut, c.autoQuit, c.url, address));
    EXPECT_TRUE(fake_->messages.isEmpty());
    // Choosing what is already chosen changes nothing and writes nothing.
    ASSERT_TRUE(QFile::remove(PrefsPath()));
    window->ChooseAfterCutRow(c.autoQuit ? 1 : 0);
    EXPECT_FALSE(QFile::exists(PrefsPath()));
}

INSTANTIATE_TEST_SUITE_P(Changes,
                         StoredOnChange,
                         ::testing::Values(ChangeCase{"BbcodeBox", Change::BbcodeBox, false, true, false, true},
                                           ChangeCase{"ClipboardBox", Change::ClipboardBox, true, false, false, true},
                                           ChangeCase{"AfterCutRow", Change::AfterCutRow, true, true, true, true},
                                           ChangeCase{"UrlBoxUntick", Change::UrlBoxUntick, true, true, false, false}),
                         ParamName());

// Ticking "Add pict URL..." is stored once the URL window has closed, with
// the address typed there; a change made while the window is up waits for
// it too.
TEST_F(Startup, TheUrlBoxIsStoredOnceTheUrlWindowHasClosed) {
    WritePreferencesFile(Prefs(true, true, false, false, QStringLiteral("http://old.example/")));
    const QByteArray before = ReadPrefsFile();
    ui::MainWindow* window = Start();
    bool answered = false;
    AnswerModal([&](QWidget* modal) {
        auto* url = qobject_cast<ui::UrlWindow*>(modal);
        ASSERT_NE(url, nullptr);
        window->ChooseAfterCutRow(1);
        url->addressField->setText(QStringLiteral("http://new.example"));
        EXPECT_EQ(ReadPrefsFile(), before);
        QTest::mouseClick(url->okButton, Qt::LeftButton);
        answered = true;
    });
    QTest::mouseClick(window->pictureUrlBox, Qt::LeftButton);
    ASSERT_TRUE(answered);
    EXPECT_EQ(quits_, 0);
    EXPECT_EQ(WithoutDeclaration(ReadPrefsFile()),
              Prefs(true, true, true, true, QStringLiteral("http://new.example/")));
}

// A change that cannot be stored (a folder stands in the file's place) says
// so once a run, not at every change; the next change that can be stored is.
TEST_F(Startup, AChangeThatCannotBeStoredSaysSoOnceARun) {
    ASSERT_TRUE(QDir().mkpath(PrefsPath()));
    ui::MainWindow* window = Start();
    ASSERT_TRUE(fake_->messages.isEmpty());
    QTest::mouseClick(window->bbcodeBox, Qt::LeftButton);  // BBcode off
    EXPECT_EQ(fake_->messages, QStringList{QString::fromLatin1(kSaveError)});
    QTest::mouseClick(window->clipboardBox, Qt::LeftButton);  // AutoCut off
    window->ChooseAfterCutRow(1);
    EXPECT_EQ(fake_->messages.size(), 1);
    EXPECT_TRUE(QFileInfo(PrefsPath()).isDir());

    ASSERT_TRUE(QDir(PrefsPath()).removeRecursively());
    QTest::mouseClick(window->bbcodeBox, Qt::LeftButton);  // BBcode on
    EXPECT_EQ(WithoutDeclaration(ReadPrefsFile()), Prefs(true, false, true, false, {}));
    EXPECT_EQ(fake_->messages.size(), 1);
    EXPECT_EQ(quits_, 0);
}

TEST_F(Startup, QuitHandlerRunsOnce) {
    Start();
    app_->CurrentSettings().windPos = QStringLiteral("1,2");
    app_->Close();
    app_->CurrentSettings().windPos = QStringLiteral("9,9,9,9");
    app_->Close();
    EXPECT_TRUE(ReadPrefsFile().contains("<windPos>1,2,,</windPos>"));
}

// A quit before the start-up handler has read the file (a signal that
// arrives that early) leaves the file alone: the settings are only the
// start values then.
TEST_F(Startup, AQuitBeforeStartUpLeavesTheFile) {
    const QByteArray stored = Prefs(false, false, false, true, QStringLiteral("http://kept.example/"));
    WritePreferencesFile(stored);
    app_->QuitProgram();
    EXPECT_EQ(quits_, 1);
    EXPECT_EQ(ReadPrefsFile(), stored);
    EXPECT_TRUE(fake_->messages.isEmpty());
}

// The session manager asks for the data before it ends the session (it may
// kill the program right after): the settings are stored at once, and the
// program runs on until it is told to quit.
TEST_F(Startup, TheSessionsEndStoresTheSettingsAndTheProgramRunsOn) {
    WritePreferencesFile(Prefs(true, true, false, false, {}));
    ui::MainWindow* window = Start();
    QTest::mouseClick(window->bbcodeBox, Qt::LeftButton);  // BBcode off
    EXPECT_TRUE(app_->CommitData());
    EXPECT_TRUE(WithoutDeclaration(ReadPrefsFile()).startsWith("<root><BBcode>no</BBcode>"))
        << ReadPrefsFile().toStdString();
    EXPECT_EQ(quits_, 0);
    EXPECT_TRUE(window->isVisible());
    // A later change is stored by the quit.
    QTest::mouseClick(window->clipboardBox, Qt::LeftButton);  // AutoCut off
    ui::MenuBar::Instance()->Item(QStringLiteral("quit"))->trigger();
    EXPECT_EQ(quits_, 1);
    EXPECT_TRUE(ReadPrefsFile().contains("<AutoCut>no</AutoCut>")) << ReadPrefsFile().toStdString();
}

// The settings cannot be stored at quit (a folder stands in the file's
// place). A quit that the user asked for says so in a message box; one that
// the system asked for (a signal, the session's end) cannot wait for a
// click: it says so on standard error and ends.
enum class UnsavedWay { QuitItem, SystemRequest, QuitEvent, SystemRequestWhileTheBoxIsUp };

struct UnsavedCase {
    const char* name;
    UnsavedWay way;
    bool box;
};

class UnsavedAtQuit : public UiTest, public ::testing::WithParamInterface<UnsavedCase> {};

TEST_P(UnsavedAtQuit, TheUserSeesABoxAndTheSystemALine) {
    const UnsavedCase& c = GetParam();
    ui::MainWindow* window = Start();
    QTest::mouseClick(window->bbcodeBox, Qt::LeftButton);  // BBcode off
    ASSERT_TRUE(QFile::remove(PrefsPath()));
    ASSERT_TRUE(QDir().mkpath(PrefsPath()));
    fake_->messages.clear();
    if (c.way == UnsavedWay::SystemRequestWhileTheBoxIsUp) {
        fake_->whileMessageShown = [this] { app_->QuitAtSystemRequest(); };
    }
    ::testing::internal::CaptureStderr();
    switch (c.way) {
    case UnsavedWay::QuitItem:
    case UnsavedWay::SystemRequestWhileTheBoxIsUp:
        ui::MenuBar::Instance()->Item(QStringLiteral("quit"))->trigger();
        break;
    case UnsavedWay::SystemRequest: app_->QuitAtSystemRequest(); break;
    case UnsavedWay::QuitEvent: {
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(app_, &quit);
        break;
    }
    }
    const std::string printed = ::testing::internal::GetCapturedStderr();
    fake_->whileMessageShown = nullptr;
    EXPECT_EQ(quits_, 1);
    EXPECT_EQ(fake_->messages, c.box ? QStringList{QString::fromLatin1(kSaveError)} : QStringList{});
    const std::string line = std::string("velmora: ") + kSaveError + "\n";
    EXPECT_EQ(printed, c.way == UnsavedWay::QuitItem ? std::string() : line);
    // A later request does not run the quit again.
    app_->QuitAtSystemRequest();
    EXPECT_EQ(quits_, 1);
    EXPECT_TRUE(QFileInfo(PrefsPath()).isDir());
}

INSTANTIATE_TEST_SUITE_P(
    Ways,
    UnsavedAtQuit,
    ::testing::Values(UnsavedCase{"QuitItem", UnsavedWay::QuitItem, true},
                      UnsavedCase{"SystemRequest", UnsavedWay::SystemRequest, false},
                      UnsavedCase{"QuitEvent", UnsavedWay::QuitEvent, false},
                      UnsavedCase{"SystemRequestWhileTheBoxIsUp", UnsavedWay::SystemRequestWhileTheBoxIsUp, true}),
    ParamName());

class Splash : public UiTest {};

TEST_F(Splash, HidesItselfWhenItsTimerFires) {
    Start(true);
    ui::AboutWindow* about = ui::AboutWindow::Existing();
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(about->isVisible());
    ASSERT_TRUE(about->splashTimer->isActive());
    EXPECT_LE(about->splashTimer->remainingTime(), 3000);
    EXPECT_GT(about->splashTimer->remainingTime(), 0);
    // Let the running timer come due at once.
    about->splashTimer->start(0);
    EXPECT_TRUE(ProcessUntil([about] { return !about->isVisible(); }));
    EXPECT_TRUE(about->SplashOver());
    EXPECT_EQ(ui::AboutWindow::Existing(), about);  // hidden, not closed
}

TEST_F(Splash, ClickHidesItAndTheAboutItemBringsTheSameWindowBackUntilTheTimer) {
    Start(true);
    ui::AboutWindow* about = ui::AboutWindow::Existing();
    ASSERT_NE(about, nullptr);
    QTest::mouseClick(about, Qt::LeftButton, Qt::NoModifier, QPoint(300, 60));
    EXPECT_FALSE(about->isVisible());
    EXPECT_TRUE(about->splashTimer->isActive());
    EXPECT_FALSE(about->SplashOver());

    ui::MenuBar::Instance()->Item(QStringLiteral("about"))->trigger();
    EXPECT_EQ(ui::AboutWindow::Existing(), about);
    EXPECT_TRUE(about->isVisible());
    EXPECT_TRUE(about->splashTimer->isActive());

    about->splashTimer->start(0);
    EXPECT_TRUE(ProcessUntil([about] { return !about->isVisible(); }));
    EXPECT_TRUE(about->SplashOver());
    EXPECT_FALSE(about->splashTimer->isActive());
}

TEST_F(Splash, AboutItemAfterTheSplashStaysUntilClicked) {
    Start(true);
    ui::AboutWindow* about = ui::AboutWindow::Existing();
    ASSERT_NE(about, nullptr);
    about->splashTimer->start(0);
    ASSERT_TRUE(ProcessUntil([about] { return about->SplashOver(); }));
    ASSERT_FALSE(about->isVisible());
    for (int i = 0; i < 2; ++i) {
        app_->ShowAbout();
        EXPECT_TRUE(about->isVisible());
        EXPECT_FALSE(about->splashTimer->isActive());
        QTest::mouseClick(about, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        EXPECT_FALSE(about->isVisible());
    }
    EXPECT_EQ(ui::AboutWindow::Existing(), about);
}

TEST_F(Splash, QuickModeShowsNoSplashAndTheFirstAboutStays) {
    WritePreferencesFile(Prefs(true, true, true, false, {}));
    Start(true);
    EXPECT_EQ(ui::AboutWindow::Existing(), nullptr);
    ui::MenuBar::Instance()->Item(QStringLiteral("about"))->trigger();
    ui::AboutWindow* about = ui::AboutWindow::Existing();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->SplashOver());
    EXPECT_TRUE(about->isVisible());
    EXPECT_FALSE(about->splashTimer->isActive());
}

}  // namespace
}  // namespace velmora::uitest
