// The Caption menu: its choices kept in the settings, the BBcode box that
// names the chosen tags, the recompose at each change, and the captions of
// every picture of one intake (a drop, a start's files, the open dialog).
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

#include <filesystem>
#include <vector>

#include "UiTest.h"
#include "ui/MenuBar.h"

namespace velmora::uitest {
namespace {

using intake::CaptionForm;

// Looks the action up by its name in the menu bar. The tests use the result without a null check,
// so the name must be one the menu bar knows.
QAction* Item(const char* name) { return ui::MenuBar::Instance()->Item(QString::fromLatin1(name)); }

// The captions of these pictures as one text: joined by an empty line (in
// Markdown the last line of a caption before it ends with a hard break).
QString Joined(const QStringList& captions, CaptionForm form = CaptionForm::BBcode) {
    // Two BBcode captions A and B give "A\r\rB", and in Markdown "A  \r\rB". The two spaces come
    // from the separator, so the last caption, or a single one, ends without them.
    return captions.join(form == CaptionForm::Markdown ? QStringLiteral("  \r\r") : QStringLiteral("\r\r"));
}

std::vector<std::filesystem::path> Paths(const QStringList& names) {
    std::vector<std::filesystem::path> paths;
    // encodeName turns the QString into the bytes the system uses for file names, which is the
    // form OpenDocuments takes as a filesystem path.
    for (const QString& name : names) paths.emplace_back(QFile::encodeName(name).toStdString());
    return paths;
}

// The default camera's caption in English, plain, and in French Markdown.
QString EnglishPlain(const QString& name) {
    // Only the name varies. The camera values are written out by hand, so this text fits only
    // pictures made with the default camera and with the lens choice off.
    return QStringLiteral("Image name: ") + name +
           QStringLiteral("\rCamera: Velmora T1 - Shutter: 1/250 s at f/5.6 - ISO 200 - Focal length: 50 mm.");
}
QString FrenchMarkdown(const QString& name) {
    // The two spaces before \r are the Markdown hard break, and the two after "Vitesse:" belong to
    // the expected text too. The bytes C3 A0 are the UTF-8 form of "à", hence fromUtf8; the
    // asterisk after them ends the hex escape, where a hex digit would be taken into it.
    return QStringLiteral("**Nom de l'image:** ") + name +
           QString::fromUtf8(
               "  \r**Appareil:** Velmora T1 - **Vitesse:**  1/250e **\xC3\xA0** f:5.6 - 200 ISO - **Focale:** 50 mm.");
}

// Shared steps for the tests of the menu: setting the intake choice, making several pictures in a
// given order, and building the captions expected for them in that same order.
class CaptionMenu : public UiTest {
protected:
    // Turns "Caption Every Dropped Picture" on as the user does.
    void EveryPicture(bool on) {
        // Triggering toggles the item, so it is done only when the state differs; asking for the
        // present state does nothing. A failing assertion leaves this helper only, and the test
        // goes on after it.
        QAction* item = Item("everyPicture");
        if (item->isChecked() != on) item->trigger();
        ASSERT_EQ(app_->CurrentSettings().everyPicture, on);
    }
    QStringList Pictures(const QStringList& names) {
        QStringList paths;
        for (const QString& name : names) paths << Picture(name);
        return paths;
    }
    static QStringList Captions(const QStringList& paths) {
        QStringList captions;
        // The form is fixed to BBcode, so these captions match the field only while the BBcode box
        // is ticked and the BBcode tags are chosen.
        for (const QString& path : paths) captions << ExpectedCaption(path, CaptionForm::BBcode);
        return captions;
    }
};

TEST_F(CaptionMenu, TheItemsShowTheStoredChoices) {
    // "HTML" stands in capitals here while the menu itself stores "html", so this also holds the
    // reader to accepting either case. Elements that are left out, such as AutoCut, must not stop
    // the others from being read.
    WritePreferencesFile(
        "<root><BBcode>yes</BBcode><Tags>HTML</Tags><Language>de</Language><Lens>yes</Lens>"
        "<EveryPicture>yes</EveryPicture></root>");
    ui::MainWindow* window = Start();
    EXPECT_TRUE(Item("everyPicture")->isChecked());
    EXPECT_TRUE(Item("lens")->isChecked());
    EXPECT_TRUE(Item("tagsHtml")->isChecked());
    EXPECT_FALSE(Item("tagsBBcode")->isChecked());
    EXPECT_TRUE(Item("languageGerman")->isChecked());
    EXPECT_FALSE(Item("languageFrench")->isChecked());
    EXPECT_EQ(window->bbcodeBox->text(), QStringLiteral("Include HTML tags"));
}

TEST_F(CaptionMenu, AnOlderFileShowsTheStartChoices) {
    // Cuts the caption elements out of the usual file. The replace does nothing if the text is not
    // found, so kCaptionChoices has to match what Prefs writes, byte for byte.
    WritePreferencesFile(Prefs(true, true, false, false, {}).replace(kCaptionChoices, ""));
    ui::MainWindow* window = Start();
    EXPECT_FALSE(Item("everyPicture")->isChecked());
    EXPECT_FALSE(Item("lens")->isChecked());
    EXPECT_TRUE(Item("tagsBBcode")->isChecked());
    EXPECT_TRUE(Item("languageFrench")->isChecked());
    EXPECT_EQ(window->bbcodeBox->text(), QStringLiteral("Include BBcode tags"));
}

TEST_F(CaptionMenu, TheBoxNamesTheChosenTagsAndKeepsItsTooltip) {
    ui::MainWindow* window = Start();
    const QString tooltip = window->bbcodeBox->toolTip();
    const struct {
        const char* item;
        const char* text;
    } rows[] = {{"tagsMarkdown", "Include Markdown tags"},
                {"tagsHtml", "Include HTML tags"},
                {"tagsBBcode", "Include BBcode tags"}};
    // BBcode is the choice at start, so it comes last: each row is then a real change of tags, and
    // the last one shows that the text also changes back.
    for (const auto& row : rows) {
        Item(row.item)->trigger();
        EXPECT_EQ(window->bbcodeBox->text(), QString::fromLatin1(row.text));
        EXPECT_EQ(window->bbcodeBox->toolTip(), tooltip);
    }
    EXPECT_EQ(tooltip, QStringLiteral("BBcodes are tags used and compatible by PHPBB, IPB forums and others one."));
}

// A change of a choice recomposes at once, as the BBcode box does, but
// neither pastes nor quits; the change is in the file at once.
TEST_F(CaptionMenu, EachChoiceRecomposesWithoutPasteOrQuit) {
    ui::MainWindow* window = Start();
    const QString picture = Picture(QStringLiteral("chosen.jpg"));
    app_->OpenDocument(picture);
    // With the box unticked the caption is plain, which is why EnglishPlain is expected below
    // whatever tags are chosen.
    window->bbcodeBox->setChecked(false);
    // The quick cut-and-quit mode and the Command key held: an intake would
    // paste and quit now.
    window->ChooseAfterCutRow(1);
    fake_->commandKey = true;
    // Counted only after the set-up, because the intake and the unticked box may have written to
    // the clipboard already. Each change below is then one more than this number.
    const int writes = fake_->clipboardWrites;

    Item("languageEnglish")->trigger();
    EXPECT_EQ(FieldCaption(*window), EnglishPlain(QStringLiteral("chosen.jpg")));
    EXPECT_EQ(fake_->clipboard, FieldCaption(*window));
    EXPECT_EQ(fake_->clipboardWrites, writes + 1);
    EXPECT_TRUE(ReadPrefsFile().contains("<Language>en</Language>"));

    Item("tagsHtml")->trigger();
    // The clipboard is written again even though the unticked box keeps the tags out of the
    // caption: the recompose follows the choice, not a difference in the text.
    EXPECT_EQ(fake_->clipboardWrites, writes + 2);
    EXPECT_TRUE(ReadPrefsFile().contains("<Tags>html</Tags>"));
    Item("lens")->trigger();
    EXPECT_EQ(fake_->clipboardWrites, writes + 3);
    EXPECT_TRUE(ReadPrefsFile().contains("<Lens>yes</Lens>"));
    Item("everyPicture")->trigger();
    EXPECT_EQ(fake_->clipboardWrites, writes + 3);  // applies from the next intake on
    EXPECT_TRUE(ReadPrefsFile().contains("<EveryPicture>yes</EveryPicture>"));
    // A choice chosen again is no change.
    Item("languageEnglish")->trigger();
    EXPECT_EQ(fake_->clipboardWrites, writes + 3);

    // A paste would show as a script. None has run although the Command key is held and the quit
    // row is chosen, so a recompose does not take the path of an intake.
    EXPECT_TRUE(fake_->scripts.empty());
    EXPECT_EQ(quits_, 0);
}

TEST_F(CaptionMenu, TheLensChoiceAddsTheLensOfAPictureThatNamesIt) {
    ui::MainWindow* window = Start();
    // Unticked before the first picture is read, so that the count of clipboard writes can be held
    // to zero for the whole test.
    window->clipboardBox->setChecked(false);
    app_->OpenDocument(QStringLiteral(VELMORA_FIXTURES "/lens/nikon-d70-lens.jpg"));
    const QString piece = QStringLiteral(" - [b]Objectif:[/b] AF-S DX Zoom-Nikkor 18-70mm f/3.5-4.5G IF-ED");
    EXPECT_FALSE(FieldCaption(*window).contains(piece));
    Item("lens")->trigger();
    // Searching for the focal length together with the piece pins its place: the lens follows
    // directly after "100 mm." and not just somewhere in the caption.
    EXPECT_TRUE(FieldCaption(*window).contains(QStringLiteral("100 mm.") + piece))
        << FieldCaption(*window).toStdString();
    EXPECT_EQ(fake_->clipboardWrites, 0);  // the clipboard as the box says
    Item("lens")->trigger();
    EXPECT_FALSE(FieldCaption(*window).contains(piece));
}

TEST_F(CaptionMenu, ADropGivesOneCaptionPerPictureInTheDragsOrder) {
    ui::MainWindow* window = Start();
    EveryPicture(true);
    // The names are out of alphabetical order on purpose: an intake that sorted them would give a,
    // b, c and fail here.
    const QStringList pictures = Pictures({QStringLiteral("c.jpg"), QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    fake_->commandKey = true;
    // A start without a preferences file beeps as well, so the paste's beep is measured against
    // the count so far.
    const int beeps = fake_->beeps;
    Drop(*window, {pictures[0], Folder(QStringLiteral("album")), pictures[1], pictures[2]});

    EXPECT_EQ(FieldCaption(*window), Joined(Captions(pictures)));
    EXPECT_EQ(fake_->clipboard, FieldCaption(*window));
    EXPECT_EQ(fake_->clipboardWrites, 1);
    EXPECT_EQ(fake_->scripts.size(), 1u);  // pasted once
    EXPECT_EQ(fake_->beeps, beeps + 1);    // the paste's own beep
    EXPECT_TRUE(window->errorLine->text().isEmpty());
    EXPECT_EQ(window->pictureName->text(), QStringLiteral("c.jpg"));
    EXPECT_EQ(HeldPicturePath(), pictures[0]);
    EXPECT_EQ(window->HeldPictures().size(), 3u);  // the folder is not counted
    // Only the lengths are compared, to show that the whole text is selected. The texts themselves
    // differ, since Qt gives paragraph ends as U+2029 in selectedText and as a newline in
    // toPlainText.
    EXPECT_EQ(window->captionField->textCursor().selectedText().size(), window->captionField->toPlainText().size());
}

TEST_F(CaptionMenu, AChangeOfAChoiceRecomposesEveryHeldPicture) {
    ui::MainWindow* window = Start();
    EveryPicture(true);
    const QStringList pictures = Pictures({QStringLiteral("one.jpg"), QStringLiteral("two.jpg")});
    Drop(*window, pictures);
    Item("tagsMarkdown")->trigger();
    // Both held pictures are composed anew from the one drop; nothing is dropped again in this
    // test. The separator has to follow the new tags, hence the Markdown form for Joined.
    EXPECT_EQ(FieldCaption(*window),
              Joined({FrenchMarkdown(QStringLiteral("one.jpg")), FrenchMarkdown(QStringLiteral("two.jpg"))},
                     CaptionForm::Markdown));
    window->bbcodeBox->setChecked(false);
    Item("languageEnglish")->trigger();
    EXPECT_EQ(FieldCaption(*window),
              Joined({EnglishPlain(QStringLiteral("one.jpg")), EnglishPlain(QStringLiteral("two.jpg"))}));
    EXPECT_EQ(fake_->clipboard, FieldCaption(*window));

    // Off again: the first picture alone from now on.
    EveryPicture(false);
    // Turning the choice off does not recompose by itself, so another choice has to change before
    // the field shows the first picture alone. The box is still unticked, hence the plain form.
    Item("languageFrench")->trigger();
    EXPECT_EQ(FieldCaption(*window), ExpectedCaption(pictures[0], CaptionForm::Plain));
}

TEST_F(CaptionMenu, AStartsFilesGiveOneIntake) {
    // The choice has to come from the file: the pictures are handed over before the start, when no
    // menu item has been triggered yet.
    WritePreferencesFile(Prefs(true, true, false, false, {}).replace("<EveryPicture>no", "<EveryPicture>yes"));
    const QStringList early = Pictures({QStringLiteral("first.jpg"), QStringLiteral("second.jpg")});
    app_->OpenDocuments(Paths(early));  // before the start-up handler has run
    ui::MainWindow* window = Start();
    EXPECT_EQ(FieldCaption(*window), Joined(Captions(early)));
    // Two files and one clipboard write: the waiting files are taken as one intake and not one by
    // one.
    EXPECT_EQ(fake_->clipboardWrites, 1);

    // A later start hands its files over.
    const QStringList later = Pictures({QStringLiteral("x.jpg"), QStringLiteral("y.jpg"), QStringLiteral("z.jpg")});
    app_->OpenDocuments(Paths({later[0], Folder(QStringLiteral("f")), later[1], later[2]}));
    EXPECT_EQ(FieldCaption(*window), Joined(Captions(later)));
    EXPECT_EQ(fake_->clipboardWrites, 2);
    EXPECT_EQ(window->pictureName->text(), QStringLiteral("x.jpg"));
}

TEST_F(CaptionMenu, WithTheChoiceOffAStartsFilesAreReadOneAfterAnother) {
    ui::MainWindow* window = Start();
    const QStringList pictures = Pictures({QStringLiteral("p1.jpg"), QStringLiteral("p2.jpg")});
    app_->OpenDocuments(Paths(pictures));
    // Each file is an intake of its own here: p1 is read and then replaced by p2, which makes two
    // clipboard writes and leaves the last picture held.
    EXPECT_EQ(FieldCaption(*window), ExpectedCaption(pictures[1], CaptionForm::BBcode));
    EXPECT_EQ(fake_->clipboardWrites, 2);
    EXPECT_EQ(HeldPicturePath(), pictures[1]);
    // A drop differs from a start's files when the choice is off: it takes the first picture, so
    // the field goes back to p1.
    Drop(*window, pictures);
    EXPECT_EQ(FieldCaption(*window), ExpectedCaption(pictures[0], CaptionForm::BBcode));
}

TEST_F(CaptionMenu, TheOpenDialogTakesSeveralPictures) {
    ui::MainWindow* window = Start();
    EveryPicture(true);
    const QStringList pictures = Pictures({QStringLiteral("d1.jpg"), QStringLiteral("d2.jpg")});
    // The answer is set up before the dialog opens, because ChooseAndReadPicture returns only once
    // the dialog has closed.
    AnswerModal([this](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        dialog->setDirectory(pictures_.path());
        // "fileNameEdit" is the object name inside Qt's own file dialog; a native dialog has no
        // such child, and the test would stop at the next assertion.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // Several names are typed in quotes with a space between them, the form QFileDialog splits
        // into separate files. They are relative, so the directory has to be set first.
        name->setText(QStringLiteral("\"d1.jpg\" \"d2.jpg\""));
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // cast still runs the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();
    });
    app_->ChooseAndReadPicture();
    EXPECT_EQ(FieldCaption(*window), Joined(Captions(pictures)));
    EXPECT_EQ(window->HeldPictures().size(), 2u);
}

TEST_F(CaptionMenu, APictureWithoutACaptionIsLeftOutAndNamed) {
    ui::MainWindow* window = Start();
    EveryPicture(true);
    const QString good1 = Picture(QStringLiteral("good1.jpg"));
    const QString bad = PictureWithoutExif(QStringLiteral("bad.jpg"));
    const QString good2 = Picture(QStringLiteral("good2.jpg"));
    const int beeps = fake_->beeps;
    // The failing picture comes first, so the test can tell "first picture" from "first picture
    // with a caption" in the checks below.
    Drop(*window, {bad, good1, good2});
    EXPECT_EQ(FieldCaption(*window), Joined(Captions({good1, good2})));
    EXPECT_EQ(window->errorLine->text(),
              QStringLiteral("1 of 3 gave no caption: bad.jpg: File does not contain EXIF info"));
    EXPECT_EQ(fake_->beeps, beeps + 1);
    EXPECT_EQ(fake_->clipboard, FieldCaption(*window));
    // The name line and the reveal take the first picture.
    EXPECT_EQ(window->pictureName->text(), QStringLiteral("bad.jpg"));
    EXPECT_EQ(HeldPicturePath(), bad);
}

TEST_F(CaptionMenu, TheFirstThreeFailuresAreNamed) {
    ui::MainWindow* window = Start();
    EveryPicture(true);
    QStringList dropped;
    for (const char* name : {"n1.jpg", "n2.jpg", "n3.jpg", "n4.jpg"})
        dropped << PictureWithoutExif(QString::fromLatin1(name));
    dropped << pictures_.filePath(QStringLiteral("gone.jpg"));
    // The order becomes n1, n2, ok, n3, n4, gone: six entries, of which five fail. The good one
    // sits between the named failures and must not use up one of the three places. The missing
    // file counts as a failure, unlike a folder, which is not counted at all.
    dropped.insert(2, Picture(QStringLiteral("ok.jpg")));
    const int beeps = fake_->beeps;
    Drop(*window, dropped);
    EXPECT_EQ(window->errorLine->text(),
              QString::fromUtf8("5 of 6 gave no caption: n1.jpg: File does not contain EXIF info; n2.jpg: File does "
                                "not contain EXIF info; n3.jpg: File does not contain EXIF info; \xE2\x80\xA6"));
    EXPECT_EQ(FieldCaption(*window), ExpectedCaption(dropped[2], CaptionForm::BBcode));
    EXPECT_EQ(fake_->beeps, beeps + 1);
}

TEST_F(CaptionMenu, WhenEveryPictureFailsItIsAsOneFailingPicture) {
    ui::MainWindow* window = Start();
    EveryPicture(true);
    // Gives the window a caption, a name and a clipboard text that the failing drop must leave as
    // they are.
    app_->OpenDocument(Picture(QStringLiteral("before.jpg")));
    const QString caption = FieldCaption(*window);
    const int writes = fake_->clipboardWrites;
    const int beeps = fake_->beeps;
    Drop(*window, {PictureWithoutExif(QStringLiteral("x1.jpg")), PictureWithoutExif(QStringLiteral("x2.jpg"))});
    EXPECT_EQ(window->errorLine->text(), QStringLiteral("Error: File does not contain EXIF info"));
    EXPECT_EQ(fake_->beeps, beeps + 1);
    EXPECT_EQ(FieldCaption(*window), caption);
    // Here the name line keeps the earlier picture. When at least one picture gives a caption, it
    // takes the first one dropped, even if that one failed.
    EXPECT_EQ(window->pictureName->text(), QStringLiteral("before.jpg"));
    EXPECT_EQ(fake_->clipboardWrites, writes);
}

TEST_F(CaptionMenu, PicturesPastTheHundredthAreLeftOut) {
    ui::MainWindow* window = Start();
    EveryPicture(true);
    QStringList dropped;
    // Pads the number to three digits, many000.jpg to many101.jpg, which makes 102 pictures: two
    // more than are taken.
    for (int i = 0; i < 102; ++i) dropped << Picture(QStringLiteral("many%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
    Drop(*window, dropped);
    EXPECT_EQ(FieldCaption(*window), Joined(Captions(dropped.mid(0, 100))));
    EXPECT_EQ(window->HeldPictures().size(), 100u);
    EXPECT_EQ(window->errorLine->text(), QStringLiteral("2 pictures past the 100th were left out"));
    // Folders do not count towards the hundred.
    QStringList withFolders = dropped.mid(0, 100);
    // The list now has 101 entries but still 100 pictures. If the folder counted, the last picture
    // would be left out and the error line would not be empty.
    withFolders.insert(50, Folder(QStringLiteral("not-a-picture")));
    Drop(*window, withFolders);
    EXPECT_EQ(window->HeldPictures().size(), 100u);
    EXPECT_TRUE(window->errorLine->text().isEmpty());
}

}  // namespace
}  // namespace velmora::uitest
