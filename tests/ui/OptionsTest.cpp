// The main window's option boxes, the quit-after-cut menu, the URL window
// and its alert, and the click on the picture's name line.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "UiTest.h"
#include "ui/MenuBar.h"
#include "ui/UrlAlert.h"
#include "ui/UrlWindow.h"

namespace velmora::uitest {
namespace {

using cases::PrintTo;

using intake::CaptionForm;

// Answers the URL window with text, and the alert (when one follows) with
// "close"; records what came up.
struct ModalAnswers {
    // Counted only after the modal has proved to be of the expected class, so 1 means that this
    // window really came up.
    int urlWindows = 0;
    int alerts = 0;
    bool urlWasSheetOnMainWindow = false;
    bool alertWasSheetOnMainWindow = false;
    // Read before the typed text replaces it, and so shows the address the window offered.
    QString fieldAtOpen;
};

// Adds to the base fixture the one interaction many of these tests share. The parameterized
// fixtures that tick the URL box derive from this class to reach it.
class Options : public UiTest {
protected:
    // Ticks pictureUrlBox by a click, answering the URL window with typed and
    // the alert with "close" when it comes.
    void TickUrlBox(ui::MainWindow& window, const QString& typed, ModalAnswers& seen) {
        AnswerModal([typed, &seen](QWidget* modal) {
            auto* url = qobject_cast<ui::UrlWindow*>(modal);
            ASSERT_NE(url, nullptr) << "the URL window did not come up";
            ++seen.urlWindows;
            seen.fieldAtOpen = url->addressField->text();
            // Qt::Sheet is a combination that includes the plain window bit. Testing for a nonzero
            // result would accept any window, so the masked value is compared with the full flag.
            seen.urlWasSheetOnMainWindow = url->windowModality() == Qt::WindowModal &&
                                           qobject_cast<ui::MainWindow*>(url->parentWidget()) != nullptr &&
                                           (url->windowFlags() & Qt::Sheet) == Qt::Sheet;
            url->addressField->setText(typed);
            // An answer for the alert is prepared only when the address will be refused; otherwise
            // it would be left waiting for a window that never comes.
            if (!ui::UrlWindow::AcceptableAddress(typed)) {
                AnswerModal([&seen](QWidget* next) {
                    auto* alert = qobject_cast<ui::UrlAlert*>(next);
                    ASSERT_NE(alert, nullptr) << "the alert did not follow";
                    ++seen.alerts;
                    seen.alertWasSheetOnMainWindow = alert->windowModality() == Qt::WindowModal &&
                                                     qobject_cast<ui::MainWindow*>(alert->parentWidget()) != nullptr &&
                                                     (alert->windowFlags() & Qt::Sheet) == Qt::Sheet;
                    QTest::mouseClick(alert->closeButton, Qt::LeftButton);
                });
            }
            // This click brings up the alert for a refused address, so the alert's answer has to
            // be in place before it.
            QTest::mouseClick(url->okButton, Qt::LeftButton);
        });
        QTest::mouseClick(window.pictureUrlBox, Qt::LeftButton);
    }
};

TEST_F(Options, BBcodeBoxRecomposesAtOnceAndGovernsTheUrlBox) {
    ui::MainWindow* window = Start();
    const QString picture = Picture(QStringLiteral("IMG_1.JPG"));
    app_->OpenDocument(picture);
    ASSERT_EQ(FieldCaption(*window), ExpectedCaption(picture, CaptionForm::BBcode));

    // The first click turns BBcode off. The field and the clipboard must both change to the plain
    // form without the picture being opened again, and the URL box is disabled because the address
    // line belongs to the BBcode form.
    QTest::mouseClick(window->bbcodeBox, Qt::LeftButton);
    EXPECT_FALSE(window->bbcodeBox->isChecked());
    EXPECT_EQ(FieldCaption(*window), ExpectedCaption(picture, CaptionForm::Plain));
    EXPECT_EQ(fake_->clipboard, ExpectedCaption(picture, CaptionForm::Plain));
    EXPECT_FALSE(app_->CurrentSettings().bbcode);
    EXPECT_FALSE(window->pictureUrlBox->isEnabled());

    QTest::mouseClick(window->bbcodeBox, Qt::LeftButton);
    EXPECT_EQ(FieldCaption(*window), ExpectedCaption(picture, CaptionForm::BBcode));
    EXPECT_TRUE(app_->CurrentSettings().bbcode);
    EXPECT_TRUE(window->pictureUrlBox->isEnabled());
}

TEST_F(Options, ClipboardBoxDoesNotRecomposeAndGovernsTheQuitMenu) {
    ui::MainWindow* window = Start();
    app_->OpenDocument(Picture(QStringLiteral("c.jpg")));
    // Taken after the picture is opened, so the write made for its caption is not counted against
    // the box.
    const int writes = fake_->clipboardWrites;
    const QString shown = FieldCaption(*window);

    QTest::mouseClick(window->clipboardBox, Qt::LeftButton);
    EXPECT_FALSE(app_->CurrentSettings().autoCut);
    EXPECT_FALSE(window->afterCutButton->isEnabled());
    EXPECT_EQ(fake_->clipboardWrites, writes);
    EXPECT_EQ(FieldCaption(*window), shown);

    QTest::mouseClick(window->clipboardBox, Qt::LeftButton);
    EXPECT_TRUE(app_->CurrentSettings().autoCut);
    EXPECT_TRUE(window->afterCutButton->isEnabled());
    // Turning the option back on does not copy the caption already shown; the count stays the same
    // through both clicks.
    EXPECT_EQ(fake_->clipboardWrites, writes);
}

TEST_F(Options, QuitMenuRowsSetTheQuitAfterACut) {
    ui::MainWindow* window = Start();
    QMenu* menu = window->afterCutButton->menu();
    ASSERT_NE(menu, nullptr);
    // The row count is settled first because the rows are then reached by index.
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Don't quit after a cut (default)"));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Quit immediatly after a cut"));
    EXPECT_EQ(window->afterCutButton->text(), QStringLiteral("..."));
    EXPECT_EQ(window->AfterCutRow(), 0);

    menu->actions()[1]->trigger();
    EXPECT_TRUE(app_->CurrentSettings().autoQuit);
    EXPECT_EQ(window->AfterCutRow(), 1);
    EXPECT_TRUE(menu->actions()[1]->isChecked());

    // The next successful caption ends the program.
    app_->OpenDocument(Picture(QStringLiteral("next.jpg")));
    // The fixture counts the quits and the test runs on after one, which is why the other row can
    // still be chosen below.
    EXPECT_EQ(quits_, 1);

    menu->actions()[0]->trigger();
    EXPECT_FALSE(app_->CurrentSettings().autoQuit);
    EXPECT_EQ(window->AfterCutRow(), 0);
}

TEST_F(Options, TickingTheUrlBoxBeepsAndAsksForTheAddressAsASheet) {
    ui::MainWindow* window = Start();
    const QString picture = Picture(QStringLiteral("web.jpg"));
    app_->OpenDocument(picture);
    // Emptied so that the beep and the script run can be checked at positions 0 and 1 of the log.
    fake_->log.clear();
    ModalAnswers seen;
    TickUrlBox(*window, QStringLiteral("http://example.org/photos"), seen);

    EXPECT_EQ(seen.urlWindows, 1);
    EXPECT_EQ(seen.alerts, 0);
    EXPECT_TRUE(seen.urlWasSheetOnMainWindow);
    EXPECT_TRUE(seen.fieldAtOpen.isEmpty());
    EXPECT_TRUE(app_->CurrentSettings().url);
    // The typed address has no final slash, and one is added before it is stored.
    EXPECT_EQ(app_->CurrentSettings().urlImage, QStringLiteral("http://example.org/photos/"));
    EXPECT_FALSE(window->AddressRejected());
    // The beep comes before the window, which brings the program to the front.
    ASSERT_GE(fake_->log.size(), 2);
    EXPECT_EQ(fake_->log[0], QStringLiteral("beep"));
    EXPECT_EQ(fake_->log[1], QStringLiteral("script front this-program"));
    // The caption gained its address line.
    const QString caption =
        ExpectedCaption(picture, CaptionForm::BBcode, true, QStringLiteral("http://example.org/photos/"));
    EXPECT_TRUE(caption.startsWith(QStringLiteral("[img]http://example.org/photos/web.jpg[/img]\r")));
    EXPECT_EQ(FieldCaption(*window), caption);

    // Unticking opens nothing and drops the line again.
    const int beeps = fake_->beeps;
    QTest::mouseClick(window->pictureUrlBox, Qt::LeftButton);
    EXPECT_FALSE(app_->CurrentSettings().url);
    EXPECT_EQ(fake_->beeps, beeps);
    EXPECT_EQ(FieldCaption(*window), ExpectedCaption(picture, CaptionForm::BBcode));

    // Ticking again shows the address stored last.
    ModalAnswers again;
    // The address now ends in a slash already, so the stored value must come out unchanged,
    // without a second one.
    TickUrlBox(*window, QStringLiteral("http://example.org/photos/"), again);
    EXPECT_EQ(again.urlWindows, 1);
    EXPECT_EQ(again.fieldAtOpen, QStringLiteral("http://example.org/photos/"));
    EXPECT_EQ(app_->CurrentSettings().urlImage, QStringLiteral("http://example.org/photos/"));
}

// One address as typed and as it must be stored. The alert value also gives the expected
// AddressRejected() and decides the number of beeps.
struct AddressCase {
    const char* name;
    const char* typed;
    const char* stored;
    bool alert;
};

class UrlAddress : public Options, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(UrlAddress, IsStoredWithASlashAndJudged) {
    const AddressCase& c = GetParam();
    ui::MainWindow* window = Start();
    ModalAnswers seen;
    const int beeps = fake_->beeps;
    TickUrlBox(*window, QString::fromUtf8(c.typed), seen);
    // The address is stored whether or not it is accepted; a refusal does not bring back the
    // earlier value.
    EXPECT_EQ(app_->CurrentSettings().urlImage, QString::fromUtf8(c.stored));
    EXPECT_EQ(window->AddressRejected(), c.alert);
    EXPECT_EQ(seen.alerts, c.alert ? 1 : 0);
    // One beep before the URL window, one more before the alert.
    EXPECT_EQ(fake_->beeps, beeps + (c.alert ? 2 : 1));
    if (c.alert) {
        EXPECT_TRUE(seen.alertWasSheetOnMainWindow);
        // The alert changes nothing.
        EXPECT_TRUE(app_->CurrentSettings().url);
    }
}

// The scheme is accepted in capitals, and a leading blank is not trimmed but makes the address
// fail. Empty input becomes "/" by the slash rule. "http:/" already ends in a slash, so it is
// stored as it is, and it fails for want of the second slash.
INSTANTIATE_TEST_SUITE_P(
    Addresses,
    UrlAddress,
    ::testing::Values(AddressCase{"Empty", "", "/", true},
                      AddressCase{"HttpWithSlash", "http://a.example/", "http://a.example/", false},
                      AddressCase{"HttpWithoutSlash", "http://a.example/p", "http://a.example/p/", false},
                      AddressCase{"HttpCapitals", "HTTP://A.EXAMPLE/", "HTTP://A.EXAMPLE/", false},
                      AddressCase{"Https", "https://a.example/x", "https://a.example/x/", false},
                      AddressCase{"HttpsCapitals", "HTTPS://a.example/", "HTTPS://a.example/", false},
                      AddressCase{"LeadingBlank", " http://a.example/", " http://a.example/", true},
                      AddressCase{"OtherScheme", "ftp://a.example", "ftp://a.example/", true},
                      AddressCase{"TooShort", "http:/", "http:/", true}),
    ParamName());

TEST_F(Options, AlertIsASheetThatChangesNothing) {
    ui::MainWindow* window = Start();
    ModalAnswers seen;
    TickUrlBox(*window, QStringLiteral("www.example.org"), seen);
    EXPECT_EQ(seen.alerts, 1);
    EXPECT_TRUE(window->AddressRejected());
    EXPECT_EQ(app_->CurrentSettings().urlImage, QStringLiteral("www.example.org/"));
    // Neither the URL window nor the alert may still be open once the click has returned.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The alert too brings the program to the front when it opens.
    int fronts = 0;
    for (const testing::ScriptRun& run : fake_->scripts) {
        if (run.script == platform::StoredScript::BringToFront && run.target == platform::ScriptTarget::ThisProgram) {
            ++fronts;
        }
    }
    // One run comes from the URL window and one from the alert. Runs aimed at other programs, or
    // of other scripts, are left out by the condition above.
    EXPECT_EQ(fronts, 2);
}

struct StartUrlCase {
    const char* name;
    bool storedUrl;
};

class UrlBoxAtStart : public Options, public ::testing::WithParamInterface<StartUrlCase> {};

TEST_P(UrlBoxAtStart, NoStartOpensTheUrlWindowAndTheFirstUserTickDoes) {
    // The arguments of Prefs are, in order, the BBcode, auto-cut, auto-quit and URL settings, then
    // the address.
    WritePreferencesFile(Prefs(true, true, false, GetParam().storedUrl, QStringLiteral("http://x.example/")));
    ui::MainWindow* window = Start();
    EXPECT_EQ(qobject_cast<ui::UrlWindow*>(QApplication::activeModalWidget()), nullptr);
    EXPECT_EQ(fake_->beeps, 0);
    // The flag must be down again once the start is over, whether or not the stored setting ticked
    // the box.
    EXPECT_FALSE(window->loadingUrlBox());
    EXPECT_EQ(window->pictureUrlBox->isChecked(), GetParam().storedUrl);
    EXPECT_TRUE(window->pictureUrlBox->isEnabled());
    EXPECT_EQ(app_->CurrentSettings().url, GetParam().storedUrl);

    // With the setting stored as yes the box starts ticked, so one click has to untick it first.
    // Both cases then reach the tick below from the same state.
    if (GetParam().storedUrl) {
        QTest::mouseClick(window->pictureUrlBox, Qt::LeftButton);  // untick: no window
        EXPECT_FALSE(app_->CurrentSettings().url);
        EXPECT_EQ(fake_->beeps, 0);
    }
    ModalAnswers seen;
    TickUrlBox(*window, QStringLiteral("http://x.example/"), seen);
    EXPECT_EQ(seen.urlWindows, 1);
    EXPECT_EQ(seen.fieldAtOpen, QStringLiteral("http://x.example/"));
    // The count is for the whole run: nothing at the start, nothing for the untick, one for the
    // window. The address is acceptable, so no alert adds a second.
    EXPECT_EQ(fake_->beeps, 1);
}

INSTANTIATE_TEST_SUITE_P(Stored,
                         UrlBoxAtStart,
                         ::testing::Values(StartUrlCase{"UrlStateYes", true}, StartUrlCase{"UrlStateNo", false}),
                         ParamName());

TEST_F(Options, ControlsFollowTheStoredSettingsAtOpening) {
    struct Case {
        bool bbcode, autoCut, autoQuit, url;
    };
    // One start per process: this checks the combination whose boxes all
    // change from their creation values.
    const Case c{false, false, true, true};
    WritePreferencesFile(Prefs(c.bbcode, c.autoCut, c.autoQuit, c.url, {}));
    ui::MainWindow* window = Start();
    EXPECT_EQ(window->bbcodeBox->isChecked(), c.bbcode);
    EXPECT_EQ(window->clipboardBox->isChecked(), c.autoCut);
    EXPECT_EQ(window->pictureUrlBox->isChecked(), c.url);
    // The box is ticked and disabled at the same time: the URL setting is kept while BBcode is
    // off.
    EXPECT_EQ(window->pictureUrlBox->isEnabled(), c.bbcode);
    EXPECT_EQ(window->afterCutButton->isEnabled(), c.autoCut);
    // The stored auto-quit selects row 1 even though the button is disabled by the auto-cut
    // setting.
    EXPECT_EQ(window->AfterCutRow(), 1);
    EXPECT_FALSE(window->loadingUrlBox());
    EXPECT_EQ(fake_->beeps, 0);
}

TEST_F(Options, QuickModeQuitsAfterARecomposeByTheBoxes) {
    WritePreferencesFile(Prefs(true, true, true, false, {}));
    ui::MainWindow* window = Start();
    const QString picture = Picture(QStringLiteral("q.jpg"));
    // Read without the quick mode, then turn it on.
    app_->CurrentSettings().autoQuit = false;
    app_->OpenDocument(picture);
    ASSERT_EQ(quits_, 0);
    app_->CurrentSettings().autoQuit = true;
    QTest::mouseClick(window->bbcodeBox, Qt::LeftButton);
    EXPECT_EQ(quits_, 1);
    EXPECT_EQ(FieldCaption(*window), ExpectedCaption(picture, CaptionForm::Plain));
}

TEST_F(Options, CommandKeyHeldWhileABoxRecomposesPastesTheNewCaption) {
    ui::MainWindow* window = Start();
    const QString picture = Picture(QStringLiteral("held.jpg"));
    app_->OpenDocument(picture);
    // Opening the picture without the key runs no script, so the single run found later belongs to
    // the click on the box.
    ASSERT_TRUE(fake_->scripts.empty());
    fake_->commandKey = true;
    QTest::mouseClick(window->bbcodeBox, Qt::LeftButton);
    ASSERT_EQ(fake_->scripts.size(), 1u);
    EXPECT_EQ(fake_->scripts[0].script, platform::StoredScript::BringToFrontAndPaste);
    EXPECT_EQ(fake_->scripts[0].target, platform::ScriptTarget::WebBrowser);
    // The paste takes what is on the clipboard, which must therefore hold the recomposed caption
    // and not the BBcode one from the opening.
    EXPECT_EQ(fake_->clipboard, ExpectedCaption(picture, CaptionForm::Plain));
}

TEST_F(Options, PlainCaptionIgnoresAStoredAddress) {
    WritePreferencesFile(Prefs(false, true, false, true, QStringLiteral("http://site.example/p/")));
    ui::MainWindow* window = Start();
    // The URL setting stays true although BBcode is off. The plain form leaves the address out, so
    // the caption begins with the name line.
    ASSERT_TRUE(app_->CurrentSettings().url);
    EXPECT_FALSE(window->pictureUrlBox->isEnabled());
    const QString picture = Picture(QStringLiteral("plain.jpg"));
    app_->OpenDocument(picture);
    EXPECT_EQ(FieldCaption(*window), ExpectedCaption(picture, CaptionForm::Plain));
    EXPECT_TRUE(FieldCaption(*window).startsWith(QStringLiteral("Nom de l'image: plain.jpg\r")));
    EXPECT_FALSE(FieldCaption(*window).contains(QStringLiteral("[img]")));
}

TEST_F(Options, UrlWindowBeepsOnAClickOutsideItsControls) {
    ui::MainWindow* window = Start();
    ui::UrlWindow* url = ui::UrlWindow::Instance(window, QString());
    // Taken after the window is created, so that only the click is measured.
    const int beeps = fake_->beeps;
    // The point has to miss the field and the button. A change to the window's layout may call for
    // another point.
    QTest::mouseClick(url, Qt::LeftButton, Qt::NoModifier, QPoint(5, 90));
    EXPECT_EQ(fake_->beeps, beeps + 1);
    EXPECT_EQ(app_->CurrentSettings().urlImage, QString());
    delete url;
}

// The window has no Cancel: a quit while it is up (the Quit item, which it
// shares, or a quit signal) is no choice of address. The quit stores the
// settings from before the box was ticked, and the window's end changes
// nothing afterwards.
TEST_F(Options, AQuitWhileTheUrlWindowIsUpKeepsTheSettingsFromBefore) {
    WritePreferencesFile(Prefs(true, true, false, false, QStringLiteral("http://before.example/")));
    ui::MainWindow* window = Start();
    const QString picture = Picture(QStringLiteral("q.jpg"));
    app_->OpenDocument(picture);
    bool answered = false;
    // The handler quits from inside the modal wait, the moment at which the box is already ticked
    // but no address has been confirmed.
    AnswerModal([this, &answered](QWidget* modal) {
        auto* url = qobject_cast<ui::UrlWindow*>(modal);
        ASSERT_NE(url, nullptr);
        // An address that would be refused is typed on purpose: had it been taken as an answer,
        // both the stored address and AddressRejected() would show it.
        url->addressField->setText(QStringLiteral("ftp://typed.example"));
        ui::MenuBar::Instance()->Item(QStringLiteral("quit"))->trigger();
        EXPECT_EQ(quits_, 1);
        // The quit ends the window's wait without its "ok".
        url->done(QDialog::Rejected);
        answered = true;
    });
    QTest::mouseClick(window->pictureUrlBox, Qt::LeftButton);
    // A failed ASSERT in the lambda ends only the lambda. The flag shows that the handler ran to
    // its end, without which the checks below would prove little.
    ASSERT_TRUE(answered);
    EXPECT_TRUE(ReadPrefsFile().contains("<URLstate>no</URLstate><URLimage>http://before.example/</URLimage>"))
        << ReadPrefsFile().toStdString();
    EXPECT_FALSE(app_->CurrentSettings().url);
    EXPECT_EQ(app_->CurrentSettings().urlImage, QStringLiteral("http://before.example/"));
    EXPECT_FALSE(window->AddressRejected());
    EXPECT_EQ(FieldCaption(*window), ExpectedCaption(picture, CaptionForm::BBcode));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(Options, UrlWindowHasNoWayOutButOk) {
    ui::MainWindow* window = Start();
    ui::UrlWindow* url = ui::UrlWindow::Instance(window, QString());
    url->show();
    // QDialog turns the Escape key into reject(), so the call and the key are both tried, and
    // neither may hide the window.
    url->reject();
    EXPECT_TRUE(url->isVisible());
    QTest::keyClick(url, Qt::Key_Escape);
    EXPECT_TRUE(url->isVisible());
    // While the window exists, asking again returns the same object, even with a different
    // address.
    EXPECT_EQ(ui::UrlWindow::Instance(window, QStringLiteral("http://other.example/")), url);
    url->hide();
    delete url;
}

// The script status and the reveal outcome are fed to the fake platform; the last three fields are
// what the user must hear or see. The beeps are those added by the click.
struct RevealCase {
    const char* name;
    platform::ScriptStatus front;  // how bringing the file manager to the front ended
    platform::RevealOutcome outcome;
    int beeps;
    bool message;
    const char* errorLine;
};

class NameLineClick : public UiTest, public ::testing::WithParamInterface<RevealCase> {};

TEST_P(NameLineClick, RevealsThePictureInTheFileManager) {
    const RevealCase& c = GetParam();
    ui::MainWindow* window = Start();
    const QString picture = Picture(QStringLiteral("shown.jpg"));
    app_->OpenDocument(picture);
    // The text "said" stands for the script's own output. None of the rows expects it on the error
    // line, so it must not leak there when the script fails.
    fake_->scriptResult = {c.front, QStringLiteral("said")};
    fake_->revealOutcome = c.outcome;
    fake_->log.clear();
    const int beeps = fake_->beeps;

    QTest::mouseClick(window->pictureName, Qt::LeftButton);

    ASSERT_FALSE(fake_->log.isEmpty());
    EXPECT_EQ(fake_->log.first(), QStringLiteral("script front file-manager"));
    // The picture is revealed once, by its full path, in every row, including those where bringing
    // the file manager forward did not work.
    EXPECT_EQ(fake_->revealed, QStringList{picture});
    EXPECT_EQ(fake_->beeps, beeps + c.beeps);
    EXPECT_EQ(fake_->messages,
              c.message ? QStringList{QStringLiteral("Problem to show file on finder")} : QStringList{});
    EXPECT_EQ(window->errorLine->text(), QString::fromLatin1(c.errorLine));
}

// Each failure has its own signal: a beep when the script fails, the error line when the first
// send fails, a message when the second does. A script that does not exist on this desktop is not
// treated as a failure.
INSTANTIATE_TEST_SUITE_P(
    Outcomes,
    NameLineClick,
    ::testing::Values(
        RevealCase{"Shown", platform::ScriptStatus::Done, platform::RevealOutcome::Shown, 0, false, ""},
        RevealCase{"FrontFailedBeeps", platform::ScriptStatus::Failed, platform::RevealOutcome::Shown, 1, false, ""},
        // The reveal itself brings the file manager forward there.
        RevealCase{"FrontNotOnThisDesktopIsQuiet",
                   platform::ScriptStatus::NotOnThisDesktop,
                   platform::RevealOutcome::Shown,
                   0,
                   false,
                   ""},
        RevealCase{"NoFileManagerAnswered",
                   platform::ScriptStatus::Done,
                   platform::RevealOutcome::FirstSendFailed,
                   0,
                   false,
                   "No file manager answered"},
        RevealCase{"SecondSendFailedSays",
                   platform::ScriptStatus::Done,
                   platform::RevealOutcome::SecondSendFailed,
                   0,
                   true,
                   ""}),
    ParamName());

TEST_F(Options, NameLineClickBeforeAnyPictureDoesNothing) {
    ui::MainWindow* window = Start();
    const QStringList before = fake_->log;
    QTest::mouseClick(window->pictureName, Qt::LeftButton);
    EXPECT_TRUE(fake_->scripts.empty());
    EXPECT_TRUE(fake_->revealed.isEmpty());
    // The direct call is tried as well as the click, so the guard against having no picture must
    // hold on both ways in.
    window->RevealPicture();
    EXPECT_EQ(fake_->log, before);  // no request of the platform
}

TEST_F(Options, NameLineClickAfterAFailedIntakeRevealsTheFailedPicture) {
    ui::MainWindow* window = Start();
    app_->OpenDocument(Picture(QStringLiteral("ok.jpg")));
    const QString bad = PictureWithoutExif(QStringLiteral("bad.jpg"));
    app_->OpenDocument(bad);
    // The name line keeps the last picture that was read, while the reveal follows the last one
    // that was tried. The two differ after a failed intake, so the shown name cannot be used to
    // find the file.
    ASSERT_EQ(window->pictureName->text(), QStringLiteral("ok.jpg"));
    window->RevealPicture();
    EXPECT_EQ(fake_->revealed, QStringList{bad});
}

}  // namespace
}  // namespace velmora::uitest
