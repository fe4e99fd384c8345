// A picture's road through the main window: every intake route, the error
// line, the clipboard, the Command-key paste and the quick cut-and-quit mode.
#include <QCheckBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileOpenEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QUrl>

#include "UiTest.h"

namespace velmora::uitest {
namespace {

using cases::PrintTo;

using intake::CaptionForm;

// The ways a picture can reach the window. The two drop routes differ only in the number of files:
// with three, the first one counts and the others are left unread.
enum class Route { OpenDocument, FileOpenEvent, MenuDialog, DropOne, DropThree };

struct RouteCase {
    const char* name;
    Route route;
};

class IntakeRoute : public UiTest, public ::testing::WithParamInterface<RouteCase> {};

// The switch takes one route and the checks after it are common to them all, so each route has to
// end in the same state: name, caption, one clipboard write, held picture, no beep and no quit. A
// new route needs only a new case and a line in the table.
TEST_P(IntakeRoute, ReadsThePictureAndDeliversItsCaption) {
    ui::MainWindow* window = Start();
    const QString first = Picture(QStringLiteral("IMG_0042.JPG"));
    // Another camera model than the first picture's, so that a caption taken from the wrong file
    // differs in more than the file name.
    const QString second = Picture(QStringLiteral("second.jpg"), Camera{.model = "Second Body"});
    const QString third = Picture(QStringLiteral("third.jpg"));
    // Taken after start-up, so that the comparison at the end sees only the beeps of the intake.
    const int beepsBefore = fake_->beeps;

    switch (GetParam().route) {
    case Route::OpenDocument: app_->OpenDocument(first); break;
    case Route::FileOpenEvent: {
        QFileOpenEvent event(first);
        // sendEvent delivers before it returns, which is why the event can live on the stack; a
        // posted event would have to be allocated for Qt to delete.
        QCoreApplication::sendEvent(app_, &event);
        break;
    }
    case Route::MenuDialog:
        // The answer is arranged before the dialog is asked for, since nobody is there to close a
        // modal dialog once it is up. The path is captured by value, so the callback does not
        // depend on this function's variables.
        AnswerModal([first](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
            // The filters are joined because the pattern may stand in whichever of them; the test
            // does not fix its place.
            EXPECT_TRUE(dialog->nameFilters().join(QString()).contains(QStringLiteral("special/any")));
            dialog->selectFile(first);
            // QFileDialog declares accept() protected, while it is a public slot in QDialog. The
            // cast makes the call legal, and as accept() is virtual the file dialog's own version
            // still runs.
            static_cast<QDialog*>(dialog)->accept();
        });
        app_->ChooseAndReadPicture();
        break;
    case Route::DropOne: Drop(*window, {first}); break;
    case Route::DropThree: Drop(*window, {first, second, third}); break;
    }

    // The expectation is computed from the same file. The two checks that follow pin parts of it
    // by hand, so that an empty or broken expectation cannot match an equally empty field.
    const QString caption = ExpectedCaption(first, CaptionForm::BBcode);
    ASSERT_TRUE(caption.startsWith(QStringLiteral("[font=Trebuchet Ms]"))) << caption.toStdString();
    EXPECT_TRUE(caption.contains(QStringLiteral("Velmora T1")));
    EXPECT_EQ(window->pictureName->text(), QStringLiteral("IMG_0042.JPG"));
    EXPECT_EQ(FieldCaption(*window), caption);
    EXPECT_TRUE(window->errorLine->text().isEmpty());
    EXPECT_EQ(fake_->clipboard, caption);
    // Exactly one write: for DropThree this also shows that the second and third files were not
    // read after the first.
    EXPECT_EQ(fake_->clipboardWrites, 1);
    EXPECT_EQ(fake_->beeps, beepsBefore);
    EXPECT_EQ(HeldPicturePath(), first);
    EXPECT_EQ(quits_, 0);
}

INSTANTIATE_TEST_SUITE_P(Routes,
                         IntakeRoute,
                         ::testing::Values(RouteCase{"OpenDocument", Route::OpenDocument},
                                           RouteCase{"FileOpenEvent", Route::FileOpenEvent},
                                           RouteCase{"MenuDialog", Route::MenuDialog},
                                           RouteCase{"DropOne", Route::DropOne},
                                           RouteCase{"DropThreeReadsTheFirst", Route::DropThree}),
                         ParamName());

class Intake : public UiTest {};

// A picture from the fixtures folder with the text it must bring up, spelled out by hand. Tests
// that use ExpectedCaption compute theirs, so only these cases hold the wording itself fixed.
struct RealPictureCase {
    const char* name;
    const char* file;
    const char* shown;  // the caption's settings line (BBcode), or the error line for an error
    // Chooses the set of checks: true expects the error line, an empty caption field and an
    // untouched clipboard; false expects the full caption in the field and on the clipboard.
    bool error;
};

class RealPicture : public UiTest, public ::testing::WithParamInterface<RealPictureCase> {};

TEST_P(RealPicture, FromACameraGivesItsCaptionOrItsError) {
    const RealPictureCase& c = GetParam();
    // VELMORA_FIXTURES has to be a string literal: the compiler joins it with the "/" next to it
    // inside QStringLiteral.
    const QString path = QStringLiteral(VELMORA_FIXTURES "/") + QString::fromLatin1(c.file);
    // A file that is not there would bring up an error line as well, so its absence is reported
    // here, with the path, before it can be mistaken for a result of reading.
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    ui::MainWindow* window = Start();
    app_->OpenDocument(path);
    if (c.error) {
        // The table's texts are UTF-8: the bytes C3 A0 in the captions are one letter, "à". The
        // file names are plain ASCII, for which fromLatin1 is enough.
        EXPECT_EQ(window->errorLine->text(), QString::fromUtf8(c.shown));
        EXPECT_TRUE(window->captionField->toPlainText().isEmpty());
        EXPECT_EQ(fake_->clipboardWrites, 0);
    } else {
        EXPECT_TRUE(window->errorLine->text().isEmpty());
        EXPECT_EQ(window->pictureName->text(), QString::fromLatin1(c.file));
        // The caption's first line differs between the cases only in the file name, so it is built
        // here and the table holds just the second. The two are separated by a carriage return,
        // not a line feed.
        EXPECT_EQ(FieldCaption(*window),
                  QStringLiteral("[font=Trebuchet Ms][color=#666666][b]Nom de l'image:[/b] ") +
                      QString::fromLatin1(c.file) + QStringLiteral("[/color][/font]\r") + QString::fromUtf8(c.shown));
        EXPECT_EQ(fake_->clipboard, FieldCaption(*window));
    }
}

// The three captions cover a model shown alone, a model followed by its maker in brackets, and a
// bias part that appears only for the D70. That camera keeps "(NIKON CORPORATION)" although its
// model already begins with NIKON. The fourth file has no EXIF data and gives the error.
INSTANTIATE_TEST_SUITE_P(
    Fixtures,
    RealPicture,
    ::testing::Values(
        RealPictureCase{"MakerInTheModel",
                        "Canon_40D.jpg",
                        "[font=Trebuchet Ms][color=#666666][b]Appareil:[/b] Canon EOS 40D - [b]Vitesse:[/b]  "
                        "1/166e [b]\xC3\xA0[/b] f:7 - 100 ISO - [b]Focale:[/b] 135 mm.[/color][/font]",
                        false},
        RealPictureCase{"MakerSuffixAndBias",
                        "Nikon_D70.jpg",
                        "[font=Trebuchet Ms][color=#666666][b]Appareil:[/b] NIKON D70 (NIKON CORPORATION) - "
                        "[b]Vitesse:[/b]  1/200e [b]\xC3\xA0[/b] f:9 - 200 ISO - [b]Focale:[/b] 100 mm. - "
                        "[b]Bias :[/b] -1[/color][/font]",
                        false},
        RealPictureCase{"MakerSuffixWithoutBias",
                        "Olympus_C8080WZ.jpg",
                        "[font=Trebuchet Ms][color=#666666][b]Appareil:[/b] C8080WZ (OLYMPUS CORPORATION) - "
                        "[b]Vitesse:[/b]  1/160e [b]\xC3\xA0[/b] f:2.8 - 50 ISO - [b]Focale:[/b] 15.8 mm."
                        "[/color][/font]",
                        false},
        RealPictureCase{"TiffWithoutExif", "Arbitro.tiff", "Error: File does not contain EXIF info", true}),
    ParamName());

TEST_F(Intake, CaptionFieldEndsWithItsWholeTextSelected) {
    ui::MainWindow* window = Start();
    app_->OpenDocument(Picture(QStringLiteral("a.jpg")));
    const QTextCursor cursor = window->captionField->textCursor();
    // In an empty field the selection would start and end at 0 and satisfy both checks below with
    // nothing selected.
    ASSERT_FALSE(window->captionField->toPlainText().isEmpty());
    EXPECT_EQ(cursor.selectionStart(), 0);
    // characterCount() includes the paragraph separator that ends every document, hence the minus
    // one: a text of three letters has a count of 4 and is wholly selected when the selection ends
    // at 3.
    EXPECT_EQ(cursor.selectionEnd(), window->captionField->document()->characterCount() - 1);
}

// A good picture is read first, so that there is a name, a caption and a held path to lose. The
// folder is then offered in four ways, and neither the display, the clipboard count nor the beeps
// may change.
TEST_F(Intake, FolderIsIgnoredByEveryRoute) {
    ui::MainWindow* window = Start();
    const QString picture = Picture(QStringLiteral("kept.jpg"));
    app_->OpenDocument(picture);
    const QString caption = FieldCaption(*window);
    const int beeps = fake_->beeps;
    const QString folder = Folder(QStringLiteral("album"));

    Drop(*window, {folder});
    // The first item decides: a picture behind a folder is not read either. It is the picture
    // already shown, so its name and caption could not give a second reading away; the clipboard
    // count, still 1, does.
    Drop(*window, {folder, picture});
    app_->OpenDocument(folder);
    // Called directly, without a drop event, so that the folder has to be refused by the reading
    // itself and not just by the event's handling.
    window->ReadDroppedFiles({folder});

    EXPECT_EQ(fake_->beeps, beeps);
    EXPECT_EQ(window->pictureName->text(), QStringLiteral("kept.jpg"));
    EXPECT_EQ(FieldCaption(*window), caption);
    EXPECT_EQ(fake_->clipboardWrites, 1);
    EXPECT_EQ(HeldPicturePath(), picture);
}

TEST_F(Intake, CancelledOpenDialogChangesNothing) {
    ui::MainWindow* window = Start();
    AnswerModal([](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        static_cast<QDialog*>(dialog)->reject();
    });
    app_->ChooseAndReadPicture();
    // HeldPicture() has no value until a file has been taken in; a cancelled dialog must leave it
    // so.
    EXPECT_FALSE(ui::MainWindow::Instance()->HeldPicture().has_value());
    EXPECT_TRUE(window->pictureName->text().isEmpty());
    EXPECT_EQ(fake_->clipboardWrites, 0);
}

// Reads a good picture and then one without EXIF data. The failure adds one beep and fills the
// error line, while name, caption and clipboard still belong to the good picture.
TEST_F(Intake, PictureWithoutExifBeepsAndShowsTheErrorLineOnly) {
    ui::MainWindow* window = Start();
    const QString good = Picture(QStringLiteral("good.jpg"));
    app_->OpenDocument(good);
    const QString caption = FieldCaption(*window);
    const int beeps = fake_->beeps;

    const QString bad = PictureWithoutExif(QStringLiteral("bad.jpg"));
    app_->OpenDocument(bad);

    const QString error = QStringLiteral("Error: File does not contain EXIF info");
    ASSERT_TRUE(error.startsWith(QStringLiteral("Error: "))) << error.toStdString();
    EXPECT_EQ(fake_->beeps, beeps + 1);
    EXPECT_EQ(window->errorLine->text(), error);
    EXPECT_EQ(window->pictureName->text(), QStringLiteral("good.jpg"));
    EXPECT_EQ(FieldCaption(*window), caption);
    EXPECT_EQ(fake_->clipboard, caption);
    EXPECT_EQ(fake_->clipboardWrites, 1);
    // The held picture is the last one tried, not the last one that gave a caption: here the
    // window shows good.jpg while bad.jpg is held. Code that uses the held picture cannot take it
    // for the one on display.
    EXPECT_EQ(HeldPicturePath(), bad);

    // The next good picture clears the error line.
    app_->OpenDocument(Picture(QStringLiteral("again.jpg")));
    EXPECT_TRUE(window->errorLine->text().isEmpty());
    EXPECT_EQ(window->pictureName->text(), QStringLiteral("again.jpg"));
}

TEST_F(Intake, MissingFileIsAnError) {
    ui::MainWindow* window = Start();
    const int beeps = fake_->beeps;
    // Only a path is made up here; no file is created under it.
    app_->OpenDocument(pictures_.filePath(QStringLiteral("gone.jpg")));
    EXPECT_EQ(fake_->beeps, beeps + 1);
    // Just the prefix is checked, so the wording for a missing file can change without breaking
    // this test.
    EXPECT_TRUE(window->errorLine->text().startsWith(QStringLiteral("Error: ")));
    EXPECT_EQ(fake_->clipboardWrites, 0);
}

TEST_F(Intake, ClipboardIsUntouchedWhenTheBoxIsUnticked) {
    ui::MainWindow* window = Start();
    window->clipboardBox->setChecked(false);
    const QString picture = Picture(QStringLiteral("p.jpg"));
    app_->OpenDocument(picture);
    EXPECT_EQ(FieldCaption(*window), ExpectedCaption(picture, CaptionForm::BBcode));
    // The fake's initial text is still there. The count below also rules out a write that happened
    // to leave the same text.
    EXPECT_EQ(fake_->clipboard, QStringLiteral("before"));
    EXPECT_EQ(fake_->clipboardWrites, 0);
}

// The box and the key are independent: with the box unticked the paste script still runs, though
// no caption was written to the clipboard.
struct PasteCase {
    const char* name;
    bool clipboardBox;
    bool commandKey;
};

class CommandKeyPaste : public UiTest, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(CommandKeyPaste, BeepsAndRunsThePasteScriptForTheBrowser) {
    ui::MainWindow* window = Start();
    window->clipboardBox->setChecked(GetParam().clipboardBox);
    fake_->commandKey = GetParam().commandKey;
    // Start-up may have logged requests of its own, and the log is compared as a whole further
    // down. The beep counter is not reset, so it is compared by difference.
    fake_->log.clear();
    const int beeps = fake_->beeps;
    app_->OpenDocument(Picture(QStringLiteral("paste.jpg")));

    // The order matters, since the script pastes what the clipboard holds: the caption has to be
    // written first. With key and box both on the log reads "clipboard", "beep", "script paste
    // web-browser"; with the key up it is "clipboard" alone.
    QStringList expected;
    if (GetParam().clipboardBox) expected << QStringLiteral("clipboard");
    if (GetParam().commandKey) expected << QStringLiteral("beep") << QStringLiteral("script paste web-browser");
    EXPECT_EQ(fake_->log, expected);
    EXPECT_EQ(fake_->beeps, beeps + (GetParam().commandKey ? 1 : 0));
    if (GetParam().commandKey) {
        // Stops the test here if no script ran, because the next lines index the vector.
        ASSERT_EQ(fake_->scripts.size(), 1u);
        EXPECT_EQ(fake_->scripts[0].script, platform::StoredScript::BringToFrontAndPaste);
        EXPECT_EQ(fake_->scripts[0].target, platform::ScriptTarget::WebBrowser);
    }
    EXPECT_TRUE(window->errorLine->text().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Keys,
                         CommandKeyPaste,
                         ::testing::Values(PasteCase{"KeyDownBoxTicked", true, true},
                                           PasteCase{"KeyDownBoxUnticked", false, true},
                                           PasteCase{"KeyUp", true, false}),
                         ParamName());

struct PasteResultCase {
    const char* name;
    platform::ScriptResult result;
    // What the window shows for the result: empty for a paste that was done, otherwise advice to
    // use Ctrl+V followed by a reason.
    const char* errorLine;
};

class PasteNotDone : public UiTest, public ::testing::WithParamInterface<PasteResultCase> {};

// A paste that was not done is never silent: the error line says so, and the
// caption stays shown and on the clipboard.
TEST_P(PasteNotDone, TheErrorLineSaysWhy) {
    ui::MainWindow* window = Start();
    // An old text in the line makes the Done case meaningful: it has to be cleared, not merely
    // left empty. In the other cases it has to be replaced.
    window->errorLine->setText(QStringLiteral("an earlier error"));
    fake_->commandKey = true;
    fake_->scriptResult = GetParam().result;
    const QString picture = Picture(QStringLiteral("paste.jpg"));
    app_->OpenDocument(picture);
    // The script is asked for once whatever it answers; a failed paste is not tried again.
    ASSERT_EQ(fake_->scripts.size(), 1u);
    EXPECT_EQ(window->errorLine->text(), QString::fromUtf8(GetParam().errorLine));
    EXPECT_EQ(FieldCaption(*window), ExpectedCaption(picture, CaptionForm::BBcode));
    EXPECT_EQ(fake_->clipboard, ExpectedCaption(picture, CaptionForm::BBcode));
}

// The line is not the script's text as it stands. "not done: no window of the web browser" loses
// its opening words and becomes "Paste with Ctrl+V: no window of the web browser"; the long text
// about the desktop gives way to a shorter one; and a failure without any text gets "the paste was
// not done", so the advice never ends in nothing.
INSTANTIATE_TEST_SUITE_P(
    Results,
    PasteNotDone,
    ::testing::Values(
        PasteResultCase{"Done", {platform::ScriptStatus::Done, QStringLiteral("ok")}, ""},
        PasteResultCase{
            "NotOnThisDesktop",
            {platform::ScriptStatus::NotOnThisDesktop,
             QStringLiteral("not on this desktop: this Wayland compositor lets no program bring another one to the "
                            "front")},
            "Paste with Ctrl+V: this desktop does not let a program paste into another"},
        PasteResultCase{"NoBrowserWindow",
                        {platform::ScriptStatus::Failed, QStringLiteral("not done: no window of the web browser")},
                        "Paste with Ctrl+V: no window of the web browser"},
        PasteResultCase{
            "Unexplained", {platform::ScriptStatus::Failed, QString()}, "Paste with Ctrl+V: the paste was not done"}),
    ParamName());

// Two sources for the key: the modifiers stored in the drop event and the state asked of the
// platform. Either one is enough, so a key released just after the drop, or one the event does not
// mention, still counts. On macOS Qt by default reports the Command key as ControlModifier.
struct DropKeyCase {
    const char* name;
    Qt::KeyboardModifiers withDrop;  // what the drop event carries
    bool keyNow;                     // the key state the panel reads now
    bool pastes;
};

class DropWithKey : public UiTest, public ::testing::WithParamInterface<DropKeyCase> {};

// A drop pastes when it came with Ctrl or Ctrl is down now, never otherwise.
TEST_P(DropWithKey, PastesOnlyWithTheKeyHeld) {
    ui::MainWindow* window = Start();
    fake_->commandKey = GetParam().keyNow;
    Drop(*window, {Picture(QStringLiteral("dropped.jpg"))}, GetParam().withDrop);
    // Makes sure the drop was read at all; otherwise the cases that expect no paste would pass for
    // a drop that did nothing.
    ASSERT_EQ(window->pictureName->text(), QStringLiteral("dropped.jpg"));
    EXPECT_EQ(fake_->scripts.size(), GetParam().pastes ? 1u : 0u);
}

// ShiftOnly is there to show that not just any modifier makes a drop paste.
INSTANTIATE_TEST_SUITE_P(Keys,
                         DropWithKey,
                         ::testing::Values(DropKeyCase{"Plain", Qt::NoModifier, false, false},
                                           DropKeyCase{"ShiftOnly", Qt::ShiftModifier, false, false},
                                           DropKeyCase{"CtrlWithTheDrop", Qt::ControlModifier, false, true},
                                           DropKeyCase{"CtrlDownNow", Qt::NoModifier, true, true}),
                         ParamName());

// After an error there is no new caption, and a paste would send whatever the clipboard held
// before into the browser.
TEST_F(Intake, CommandKeyDoesNotPasteAfterAnError) {
    Start();
    fake_->commandKey = true;
    app_->OpenDocument(PictureWithoutExif(QStringLiteral("none.jpg")));
    EXPECT_TRUE(fake_->scripts.empty());
}

// The program quits by itself only when autoQuit, autoCut and readable are all true. The Command
// key has no say in it: it adds a paste but neither causes nor prevents the quit.
struct QuickCase {
    const char* name;
    bool autoQuit;
    bool autoCut;
    bool readable;
    bool commandKey;
    bool quits;
};

class QuickCutAndQuit : public UiTest, public ::testing::WithParamInterface<QuickCase> {};

TEST_P(QuickCutAndQuit, QuitsRightAfterASuccessfulCaptionOnly) {
    const QuickCase& c = GetParam();
    // Written before Start(), so that the modes are already in the file when the program comes up.
    WritePreferencesFile(Prefs(true, c.autoCut, c.autoQuit, false, {}));
    Start();
    fake_->commandKey = c.commandKey;
    fake_->log.clear();
    // Both kinds of picture get the same file name, so the cases differ in the EXIF data and not
    // in the path.
    const QString picture =
        c.readable ? Picture(QStringLiteral("quick.jpg")) : PictureWithoutExif(QStringLiteral("quick.jpg"));
    app_->OpenDocument(picture);

    EXPECT_EQ(quits_, c.quits ? 1 : 0);
    // The handover goes with the quit: while the program keeps running, it still holds the
    // clipboard itself and nothing has to be kept for after the exit.
    EXPECT_EQ(fake_->keepClipboard, c.quits ? 1 : 0);
    if (c.quits) {
        // The caption is on the clipboard and handed over before the end,
        // after any paste; the quit handler stored the settings.
        EXPECT_EQ(fake_->clipboard, ExpectedCaption(picture, intake::CaptionForm::BBcode));
        // first() and last() must not be called on an empty list.
        ASSERT_FALSE(fake_->log.isEmpty());
        // Only the two ends of the log are pinned, so the same checks serve with and without a
        // paste: the beep and the script of BothOnWithPaste have to fall between "clipboard" and
        // "keep".
        EXPECT_EQ(fake_->log.last(), QStringLiteral("keep"));
        EXPECT_EQ(fake_->log.first(), QStringLiteral("clipboard"));
        EXPECT_TRUE(ReadPrefsFile().contains("<AutoQuit>yes</AutoQuit>"));
        // Nothing more is read once the program is quitting.
        const int writes = fake_->clipboardWrites;
        app_->OpenDocument(Picture(QStringLiteral("later.jpg")));
        EXPECT_EQ(fake_->clipboardWrites, writes);
    }
}

// The last three cases each take away one condition of the quit: a readable picture, the automatic
// cut, the automatic quit.
INSTANTIATE_TEST_SUITE_P(Modes,
                         QuickCutAndQuit,
                         ::testing::Values(QuickCase{"BothOn", true, true, true, false, true},
                                           QuickCase{"BothOnWithPaste", true, true, true, true, true},
                                           QuickCase{"BothOnError", true, true, false, false, false},
                                           QuickCase{"AutoQuitWithoutCut", true, false, true, false, false},
                                           QuickCase{"CutWithoutAutoQuit", false, true, true, false, false}),
                         ParamName());

// A quit from the menu after a caption that the toolkit does not hold (the
// fake, as wl-copy under Wayland, keeps the clipboard itself): nothing is
// handed over, and the platform is told to let go of the clipboard.
TEST_F(Intake, AQuitAfterACaptionThatTheToolkitDoesNotHoldLetsGoOfTheClipboard) {
    WritePreferencesFile(Prefs(true, true, false, false, {}));
    Start();
    app_->OpenDocument(Picture(QStringLiteral("held.jpg")));
    ASSERT_EQ(fake_->clipboardWrites, 1);
    app_->QuitProgram();
    EXPECT_EQ(quits_, 1);
    EXPECT_EQ(fake_->letGoOfClipboard, 1);
    EXPECT_EQ(fake_->keepClipboard, 0);
    EXPECT_EQ(fake_->log.last(), QStringLiteral("let go"));
}

// Without a caption written, the quit tells the platform nothing of the
// clipboard.
TEST_F(Intake, AQuitWithoutACaptionLeavesTheClipboardAlone) {
    WritePreferencesFile(Prefs(true, true, false, false, {}));
    Start();
    app_->QuitProgram();
    EXPECT_EQ(quits_, 1);
    EXPECT_EQ(fake_->letGoOfClipboard, 0);
    EXPECT_EQ(fake_->keepClipboard, 0);
}

TEST_F(Intake, FilesHandedOverBeforeStartUpAreReadAfterIt) {
    const QString picture = Picture(QStringLiteral("early.jpg"));
    // Before start-up a document is only remembered. The check below sees nothing held yet, and
    // Start() then reads the file without being given it again.
    app_->OpenDocument(picture);
    EXPECT_FALSE(ui::MainWindow::Instance()->HeldPicture().has_value());
    ui::MainWindow* window = Start();
    EXPECT_EQ(window->pictureName->text(), QStringLiteral("early.jpg"));
    EXPECT_EQ(HeldPicturePath(), picture);
}

TEST_F(Intake, QuickModeWithAFileAtStartQuitsWithoutShowingAnyWindow) {
    WritePreferencesFile(Prefs(true, true, true, false, {}));
    const QString picture = Picture(QStringLiteral("cut.jpg"));
    app_->OpenDocument(picture);
    // A second waiting file: the first one already ends the program, so this one must stay unread.
    // The single clipboard write and the name cut.jpg below show it.
    app_->OpenDocument(Picture(QStringLiteral("never.jpg")));
    // true asks for the splash window, which would normally come up now; the quit has to win over
    // it, so no About window may exist afterwards.
    ui::MainWindow* window = Start(true);
    EXPECT_EQ(quits_, 1);
    EXPECT_EQ(fake_->clipboard, ExpectedCaption(picture, CaptionForm::BBcode));
    EXPECT_EQ(fake_->clipboardWrites, 1);
    EXPECT_EQ(fake_->keepClipboard, 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(ui::AboutWindow::Existing(), nullptr);
    // The main window is filled in although it is never shown, so the caption takes the same road
    // as in a visible window.
    EXPECT_EQ(window->pictureName->text(), QStringLiteral("cut.jpg"));
}

TEST_F(Intake, TheCaptionFollowsTheBoxesNotTheSettings) {
    ui::MainWindow* window = Start();
    const QString picture = Picture(QStringLiteral("form.jpg"));
    // encodeName gives the bytes the file system uses for the name, which is what a path built
    // from a narrow string needs on Unix.
    const metadata::FileRef file(std::filesystem::path(QFile::encodeName(picture).toStdString()));
    {
        // Keeps the box's change from reaching the slots connected to it, so that box and settings
        // can be set apart. The blocker ends with its scope, and signals work again after it.
        const QSignalBlocker blocker(window->bbcodeBox);
        window->bbcodeBox->setChecked(false);
    }
    // The opposite of the box on purpose: with the box unticked and the setting on, a plain
    // caption can only come from the box.
    app_->CurrentSettings().bbcode = true;
    EXPECT_EQ(QString::fromStdString(window->CaptionFor(file).text), ExpectedCaption(picture, CaptionForm::Plain));
    {
        const QSignalBlocker blocker(window->bbcodeBox);
        window->bbcodeBox->setChecked(true);
    }
    // The picture's address is different: it is taken from the settings, which are changed here
    // without touching a box.
    app_->CurrentSettings().url = true;
    app_->CurrentSettings().urlImage = QStringLiteral("http://example.org/p/");
    EXPECT_EQ(QString::fromStdString(window->CaptionFor(file).text),
              ExpectedCaption(picture, CaptionForm::BBcode, true, QStringLiteral("http://example.org/p/")));
    EXPECT_TRUE(window->CaptionFor(file).text.starts_with("[img]http://example.org/p/form.jpg[/img]\r"));
    // Composing writes nothing to the clipboard: the intake does.
    EXPECT_EQ(fake_->clipboardWrites, 0);
}

}  // namespace
}  // namespace velmora::uitest
