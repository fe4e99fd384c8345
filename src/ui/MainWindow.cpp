#include "ui/MainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <velmora/Version.h>

#include "intake/CaptionComposer.h"
#include "intake/Intake.h"
#include "platform/PlatformServices.h"
#include "ui/App.h"
#include "ui/FileTypes.h"
#include "ui/FindWindow.h"
#include "ui/MenuBar.h"
#include "ui/UrlAlert.h"
#include "ui/UrlWindow.h"

namespace velmora::ui {

namespace {

// Sizes are those of the window's own geometry: pixels.
QFont SystemFont(int pixelSize, bool bold = false) {
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// The check boxes' captions were made to fit their width in a narrow system
// font; a slightly condensed face keeps them whole in wider ones.
QFont CheckBoxFont() {
    QFont font = SystemFont(11);
    font.setStretch(QFont::SemiCondensed);
    return font;
}

void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

QString FileName(const metadata::FileRef& file) { return QFile::decodeName(QByteArray::fromStdString(file.Name())); }

// A tooltip shows markup when its text looks like markup: a name that does
// is given as the markup of its plain text.
QString PlainToolTip(const QString& text) {
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

// How many of the failed pictures the error line names.
constexpr std::size_t kNamedFailures = 3;

// A picture that gave no caption: its name and the read's message.
struct Failure {
    QString name;
    QString message;
};

// The error line after an intake of several pictures of which some gave no
// caption: "K of N gave no caption: NAME: MESSAGE; ...", the first three
// named, then "; …".
QString FailuresLine(const std::vector<Failure>& failures, std::size_t read) {
    QStringList named;
    for (std::size_t i = 0; i < failures.size() && i < kNamedFailures; ++i)
        named << failures[i].name + QStringLiteral(": ") + failures[i].message;
    if (failures.size() > kNamedFailures) named << QString(QChar(0x2026));
    return QStringLiteral("%1 of %2 gave no caption: ").arg(failures.size()).arg(read) +
           named.join(QStringLiteral("; "));
}

// The error line's note about the pictures of an intake past the limit.
QString LeftOutLine(std::size_t leftOut) {
    return QStringLiteral("%1 pictures past the %2th were left out").arg(leftOut).arg(MainWindow::kMaxPictures);
}

QAction* MenuItem(const char* name) { return MenuBar::Instance()->Item(QString::fromLatin1(name)); }

}  // namespace

MainWindow* MainWindow::Instance() {
    if (MainWindow* window = FindWindow<MainWindow>()) return window;
    return new MainWindow(App::Instance()->CurrentSettings());
}

MainWindow::MainWindow(preferences::Settings& settings, QWidget* parent) : QWidget(parent), settings_(settings) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Velmora"));
    // A floating panel above the windows of every application, with close
    // and minimise buttons and no maximise button.
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setMenuBar(MenuBar::Instance());

    content = new QWidget(this);
    content->setObjectName(QStringLiteral("content"));
    content->setFixedSize(kWidth, kHeight);
    layout->addWidget(content);

    bbcodeBox = new QCheckBox(QStringLiteral("Include BBcode tags"), content);
    bbcodeBox->setObjectName(QStringLiteral("bbcodeBox"));
    bbcodeBox->setGeometry(18, 130, 130, 20);
    bbcodeBox->setFont(CheckBoxFont());
    bbcodeBox->setChecked(true);
    bbcodeBox->setToolTip(QStringLiteral("BBcodes are tags used and compatible by PHPBB, IPB forums and others one."));

    captionField = new QPlainTextEdit(content);
    captionField->setObjectName(QStringLiteral("captionField"));
    captionField->setGeometry(24, 44, 152, 68);
    captionField->setFont(SystemFont(9));
    {
        QPalette palette = captionField->palette();
        palette.setColor(QPalette::Text, Qt::black);
        palette.setColor(QPalette::Base, Qt::white);
        captionField->setPalette(palette);
    }
    captionField->setReadOnly(true);
    captionField->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    captionField->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    captionField->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    captionField->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    captionField->setFrameShape(QFrame::StyledPanel);
    captionField->setFocusPolicy(Qt::StrongFocus);
    // Drops on the caption field go to the window.
    captionField->setAcceptDrops(false);
    captionField->viewport()->setAcceptDrops(false);

    clipboardBox = new QCheckBox(QStringLiteral("Easy \"Cut and Paste\""), content);
    clipboardBox->setObjectName(QStringLiteral("clipboardBox"));
    clipboardBox->setGeometry(18, 150, 130, 20);
    clipboardBox->setFont(CheckBoxFont());
    clipboardBox->setChecked(true);
    clipboardBox->setToolTip(QStringLiteral(
        "This option avoid to copy automatically the content of the field above into the Clipboard. You can "
        "easily and imediately paste it into your forum's field..."));

    dropPrompt = new QLabel(QStringLiteral("Drag an EXIF/JPEG Image here"), content);
    dropPrompt->setObjectName(QStringLiteral("dropPrompt"));
    dropPrompt->setGeometry(0, 4, 196, 20);
    dropPrompt->setFont(SystemFont(10, true));
    dropPrompt->setAlignment(Qt::AlignCenter);
    SetTextColour(dropPrompt, Qt::black);

    errorLine = new QLabel(content);
    errorLine->setObjectName(QStringLiteral("errorLine"));
    errorLine->setGeometry(0, 115, 196, 17);
    errorLine->setFont(SystemFont(10));
    errorLine->setAlignment(Qt::AlignCenter);
    errorLine->setTextFormat(Qt::PlainText);
    errorLine->setWordWrap(true);
    SetTextColour(errorLine, QColor(0xFF, 0x00, 0x00));

    pictureName = new QLabel(content);
    pictureName->setObjectName(QStringLiteral("pictureName"));
    pictureName->setGeometry(0, 23, 196, 20);
    pictureName->setFont(SystemFont(10));
    pictureName->setAlignment(Qt::AlignCenter);
    pictureName->setTextFormat(Qt::PlainText);
    SetTextColour(pictureName, QColor(0x6E, 0x6E, 0x6E));
    pictureName->setCursor(Qt::PointingHandCursor);
    pictureName->installEventFilter(this);

    versionLabel = new QLabel(content);
    versionLabel->setObjectName(QStringLiteral("versionLabel"));
    versionLabel->setGeometry(133, 176, 60, 20);
    versionLabel->setFont(SystemFont(9));
    versionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    versionLabel->setTextFormat(Qt::PlainText);
    SetTextColour(versionLabel, Qt::black);

    pictureUrlBox = new QCheckBox(QStringLiteral("Add pict URL..."), content);
    pictureUrlBox->setObjectName(QStringLiteral("pictureUrlBox"));
    pictureUrlBox->setGeometry(18, 170, 102, 20);
    pictureUrlBox->setFont(CheckBoxFont());
    pictureUrlBox->setChecked(false);
    pictureUrlBox->setToolTip(QStringLiteral(
        "Check this option if you want to add the URL of your picture before EXIF datas (BBcode checked only)"));

    afterCutButton = new QToolButton(content);
    afterCutButton->setObjectName(QStringLiteral("afterCutButton"));
    afterCutButton->setGeometry(153, 150, 20, 20);
    afterCutButton->setFont(SystemFont(9));
    afterCutButton->setText(QStringLiteral("..."));
    afterCutButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    afterCutButton->setPopupMode(QToolButton::InstantPopup);
    afterCutButton->setFocusPolicy(Qt::NoFocus);
    afterCutMenu_ = new QMenu(afterCutButton);
    afterCutMenu_->setObjectName(QStringLiteral("afterCutMenu"));
    afterCutRows_ = new QActionGroup(afterCutMenu_);
    afterCutRows_->setExclusive(true);
    afterCutButton->setMenu(afterCutMenu_);

    connect(bbcodeBox, &QCheckBox::toggled, this, [this] { BbcodeBoxChanged(); });
    connect(clipboardBox, &QCheckBox::toggled, this, [this] { ClipboardBoxChanged(); });
    connect(pictureUrlBox, &QCheckBox::toggled, this, [this] { PictureUrlBoxChanged(); });
}

MainWindow::~MainWindow() {
    // The menu bar outlives the window: the application keeps using it.
    if (QLayout* own = layout()) own->setMenuBar(nullptr);
    MenuBar* menuBar = MenuBar::Instance();
    if (menuBar->parentWidget() == this) menuBar->setParent(nullptr);
}

void MainWindow::LoadControls() {
    if (opened_) return;
    opened_ = true;
    LoadBbcodeBox();
    LoadClipboardBox();
    ShowVersionLabel();
    LoadPictureUrlBox();
    LoadAfterCutButton();
    LoadCaptionMenu();
    Open();
    SettleLoadedState();
}

void MainWindow::SettleLoadedState() {
    // A box raises its change only when its value changes: whatever the
    // stored values, the dependent controls follow the settings now, and
    // the first tick of "Add pict URL..." by the user opens the URL window.
    pictureUrlBox->setEnabled(settings_.bbcode);
    afterCutButton->setEnabled(settings_.autoCut);
    loadingUrlBox_ = false;
}

void MainWindow::LoadBbcodeBox() {
    bbcodeBox->setText(TagsBoxText(settings_.tags));
    bbcodeBox->setChecked(settings_.bbcode);
}

void MainWindow::LoadClipboardBox() { clipboardBox->setChecked(settings_.autoCut); }

void MainWindow::ShowVersionLabel() {
    versionLabel->setText(
        VersionLabel(version::MajorVersion, version::MinorVersion, version::BugVersion, version::NonReleaseVersion));
}

void MainWindow::LoadPictureUrlBox() {
    loadingUrlBox_ = true;
    pictureUrlBox->setChecked(settings_.url);
}

void MainWindow::LoadAfterCutButton() {
    afterCutButton->setText(QStringLiteral("..."));
    if (afterCutMenu_->actions().isEmpty()) {
        const QString rows[] = {QStringLiteral("Don't quit after a cut (default)"),
                                QStringLiteral("Quit immediatly after a cut")};
        for (int row = 0; row < 2; ++row) {
            QAction* action = afterCutMenu_->addAction(rows[row]);
            action->setObjectName(QStringLiteral("afterCutRow%1").arg(row));
            action->setCheckable(true);
            action->setData(row);
            afterCutRows_->addAction(action);
            connect(action, &QAction::triggered, this, [this, row] { ChooseAfterCutRow(row); });
        }
    }
    afterCutRow_ = settings_.autoQuit ? 1 : 0;
    afterCutMenu_->actions().at(afterCutRow_)->setChecked(true);
}

void MainWindow::LoadCaptionMenu() {
    QAction* everyPicture = MenuItem("everyPicture");
    everyPicture->setChecked(settings_.everyPicture);
    connect(everyPicture, &QAction::triggered, this, [this](bool on) { EveryPictureToggled(on); });
    QAction* lens = MenuItem("lens");
    lens->setChecked(settings_.lens);
    connect(lens, &QAction::triggered, this, [this](bool on) { LensToggled(on); });
    for (QAction* choice : MenuItem("tagsMenu")->menu()->actions()) {
        const auto tags = static_cast<intake::CaptionForm>(choice->data().toInt());
        choice->setChecked(tags == settings_.tags);
        connect(choice, &QAction::triggered, this, [this, tags] { TagsChosen(tags); });
    }
    for (QAction* choice : MenuItem("languageMenu")->menu()->actions()) {
        const auto language = static_cast<intake::CaptionLanguage>(choice->data().toInt());
        choice->setChecked(language == settings_.language);
        connect(choice, &QAction::triggered, this, [this, language] { LanguageChosen(language); });
    }
}

QString MainWindow::TagsBoxText(intake::CaptionForm tags) {
    switch (tags) {
    case intake::CaptionForm::Markdown: return QStringLiteral("Include Markdown tags");
    case intake::CaptionForm::Html: return QStringLiteral("Include HTML tags");
    case intake::CaptionForm::Plain:
    case intake::CaptionForm::BBcode: break;
    }
    return QStringLiteral("Include BBcode tags");
}

void MainWindow::Open() {
    // Dropped files of the type set "special/any": any file.
    setAcceptDrops(true);
}

void MainWindow::ChooseAfterCutRow(int row) {
    const QList<QAction*> rows = afterCutMenu_->actions();
    if (row < 0 || row >= rows.size()) return;
    afterCutRow_ = row;
    rows.at(row)->setChecked(true);
    AfterCutRowChosen(row);
}

void MainWindow::BbcodeBoxChanged() {
    // The caption follows the box first: the composer reads the box itself.
    ReadPictures();
    const bool changed = settings_.bbcode != bbcodeBox->isChecked();
    settings_.bbcode = bbcodeBox->isChecked();
    pictureUrlBox->setEnabled(settings_.bbcode);
    if (changed) StoreSettings();
}

void MainWindow::ClipboardBoxChanged() {
    const bool changed = settings_.autoCut != clipboardBox->isChecked();
    settings_.autoCut = clipboardBox->isChecked();
    afterCutButton->setEnabled(settings_.autoCut);
    if (changed) StoreSettings();
}

void MainWindow::PictureUrlBoxChanged() {
    const bool ticked = pictureUrlBox->isChecked();
    bool asked = false;
    if (ticked && !loadingUrlBox_) {
        platform::Platform().Beep();
        // The window has no Cancel, and a quit while it is up is no choice
        // of address: the setting stays as it was before the tick.
        const std::optional<UrlWindow::Answer> answer = UrlWindow::Show(this, settings_.urlImage);
        if (!answer) return;
        settings_.urlImage = answer->address;
        addressRejected_ = !answer->acceptable;
        asked = true;
    } else {
        loadingUrlBox_ = false;
    }
    const bool changed = asked || settings_.url != ticked;
    settings_.url = ticked;
    // Stored once the window has closed: the address and the state together.
    if (changed) StoreSettings();
    if (addressRejected_ && settings_.url) {
        platform::Platform().Beep();
        UrlAlert::Show(this);
    }
    ReadPictures();
}

void MainWindow::AfterCutRowChosen(int row) {
    const bool quit = row != 0;
    if (settings_.autoQuit == quit) return;
    settings_.autoQuit = quit;
    StoreSettings();
}

void MainWindow::EveryPictureToggled(bool on) {
    if (settings_.everyPicture == on) return;
    settings_.everyPicture = on;
    // From now on a drop gives its first picture alone; so does a recompose.
    if (!on && pictures_.size() > 1) pictures_.resize(1);
    StoreSettings();
}

void MainWindow::TagsChosen(intake::CaptionForm tags) {
    if (settings_.tags == tags) return;
    settings_.tags = tags;
    bbcodeBox->setText(TagsBoxText(tags));
    CaptionChoiceChanged();
}

void MainWindow::LanguageChosen(intake::CaptionLanguage language) {
    if (settings_.language == language) return;
    settings_.language = language;
    CaptionChoiceChanged();
}

void MainWindow::LensToggled(bool on) {
    if (settings_.lens == on) return;
    settings_.lens = on;
    CaptionChoiceChanged();
}

void MainWindow::CaptionChoiceChanged() {
    StoreSettings();
    ReadPictures(Delivery::Recompose);
}

void MainWindow::StoreSettings() {
    if (App* app = App::Instance()) app->StoreChangedSettings();
}

void MainWindow::RevealPicture() {
    if (pictures_.empty()) return;
    // A fresh reference to the item at the path itself (an alias is not
    // followed).
    const QString path = QFile::decodeName(QByteArray::fromStdString(pictures_.front().AbsolutePath().string()));
    platform::PlatformServices& services = platform::Platform();
    // Where the desktop lets no program bring another to the front, the
    // file manager comes forward with the reveal itself.
    const platform::ScriptResult front =
        services.RunScript(platform::StoredScript::BringToFront, platform::ScriptTarget::FileManager);
    if (front.status == platform::ScriptStatus::Failed) services.Beep();
    switch (services.RevealInFileManager(path)) {
    case platform::RevealOutcome::Shown: break;
    case platform::RevealOutcome::FirstSendFailed:
        errorLine->setText(QStringLiteral("No file manager answered"));
        break;
    case platform::RevealOutcome::SecondSendFailed:
        services.ShowMessage(QStringLiteral("Problem to show file on finder"));
        break;
    }
}

void MainWindow::ReadDroppedFiles(const QStringList& paths, bool commandKeyWithDrop) {
    std::vector<metadata::FileRef> pictures;
    for (const QString& path : paths) {
        // Only the first item of a drag, unless every picture is taken: a
        // folder there is no picture and nothing is read.
        auto picture = intake::PictureAt(QFile::encodeName(path).toStdString());
        if (picture) pictures.push_back(std::move(*picture));
        if (!settings_.everyPicture) break;
    }
    if (!pictures.empty()) TakePictures(std::move(pictures), commandKeyWithDrop);
}

void MainWindow::TakePicture(metadata::FileRef file) {
    std::vector<metadata::FileRef> one;
    one.push_back(std::move(file));
    TakePictures(std::move(one));
}

void MainWindow::TakePictures(std::vector<metadata::FileRef> files, bool commandKeyWithEvent) {
    if (files.empty()) return;
    picturesLeftOut_ = files.size() > kMaxPictures ? files.size() - kMaxPictures : 0;
    if (picturesLeftOut_ > 0) files.resize(kMaxPictures);
    pictures_ = std::move(files);
    ReadPictures(Delivery::Intake, commandKeyWithEvent);
}

std::optional<metadata::FileRef> MainWindow::HeldPicture() const {
    if (pictures_.empty()) return std::nullopt;
    return pictures_.front();
}

void MainWindow::ReadPictures(Delivery delivery, bool commandKeyWithEvent) {
    if (pictures_.empty()) return;
    const intake::CaptionOptions options = CurrentOptions();
    std::vector<std::string> captions;
    std::vector<Failure> failures;
    QString firstError;
    for (const metadata::FileRef& file : pictures_) {
        intake::Caption caption = intake::CaptionForFile(file, options);
        if (!caption.Failed()) {
            captions.push_back(std::move(caption.text));
            continue;
        }
        if (firstError.isEmpty()) firstError = QString::fromStdString(caption.text);
        // The read's own message, without the caption's "Error: ".
        failures.push_back({FileName(file), QString::fromUtf8(metadata::Message(*caption.error))});
    }
    QStringList errorLines;
    if (captions.empty()) errorLines << firstError;
    if (!captions.empty() && !failures.empty()) errorLines << FailuresLine(failures, pictures_.size());
    if (picturesLeftOut_ > 0) errorLines << LeftOutLine(picturesLeftOut_);
    platform::PlatformServices& services = platform::Platform();
    if (!failures.empty()) services.Beep();
    errorLine->setText(errorLines.join(QLatin1Char('\n')));
    if (captions.empty()) return;

    const QString text = QString::fromStdString(intake::JoinCaptions(captions, options.form));
    if (clipboardBox->isChecked()) {
        services.SetClipboardText(text);
        if (App* app = App::Instance()) app->NoteClipboardWritten();
    }
    ShowPictureName(FileName(pictures_.front()));
    captionField->setPlainText(text);
    captionField->selectAll();
    if (delivery == Delivery::Recompose) return;
    // The key's state now, not the one stored with the event that started
    // the intake; a drop also brings the state that came with it, the only
    // one the panel learns under Wayland while another window has the
    // keyboard.
    if (commandKeyWithEvent || services.CommandKeyDown()) {
        services.Beep();
        const platform::ScriptResult pasted =
            services.RunScript(platform::StoredScript::BringToFrontAndPaste, platform::ScriptTarget::WebBrowser);
        if (pasted.status != platform::ScriptStatus::Done) {
            errorLines << PasteFailureText(pasted);
            errorLine->setText(errorLines.join(QLatin1Char('\n')));
        }
    }
    if (settings_.autoQuit && settings_.autoCut) {
        if (App* app = App::Instance()) {
            app->QuitProgram(true);
        } else {
            QCoreApplication::exit(0);
        }
    }
}

QString MainWindow::PasteFailureText(const platform::ScriptResult& result) {
    const QString lead = QStringLiteral("Paste with Ctrl+V: ");
    if (result.status == platform::ScriptStatus::NotOnThisDesktop)
        return lead + QStringLiteral("this desktop does not let a program paste into another");
    // The script's own words, without its "not done: ".
    QString reason = result.text;
    const QString notDone = QStringLiteral("not done: ");
    if (reason.startsWith(notDone, Qt::CaseInsensitive)) reason.remove(0, notDone.size());
    return lead + (reason.isEmpty() ? QStringLiteral("the paste was not done") : reason);
}

intake::CaptionOptions MainWindow::CurrentOptions() const {
    intake::CaptionOptions options;
    options.form = bbcodeBox->isChecked() ? settings_.tags : intake::CaptionForm::Plain;
    options.withUrl = settings_.url;
    options.baseUrl = settings_.urlImage.toStdString();
    options.language = settings_.language;
    options.withLens = settings_.lens;
    return options;
}

intake::Caption MainWindow::CaptionFor(const metadata::FileRef& file) const {
    return intake::CaptionForFile(file, CurrentOptions());
}

void MainWindow::ShowPictureName(const QString& name) {
    // One line: a line feed or other control character in a name shows as a space.
    QString line = name;
    for (QChar& c : line) {
        if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
    }
    pictureName->setText(
        pictureName->fontMetrics().elidedText(line, Qt::ElideMiddle, pictureName->contentsRect().width()));
    pictureName->setToolTip(PlainToolTip(name));
}

QString MainWindow::VersionLabel(int major, int minor, int bug, int nonRelease) {
    return QStringLiteral("v.%1.%2.%3r%4").arg(major).arg(minor).arg(bug).arg(nonRelease);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (App* app = App::Instance()) {
        app->QuitProgram();
    } else {
        QCoreApplication::exit(0);
    }
}

QString MainWindow::FirstDroppedFile(const QDropEvent& event) {
    const QMimeData* data = event.mimeData();
    if (data == nullptr || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) return {};
    return urls.first().toLocalFile();
}

QStringList MainWindow::DroppedFiles(const QDropEvent& event) {
    QStringList paths;
    const QMimeData* data = event.mimeData();
    if (data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

void MainWindow::AcceptDrag(QDragMoveEvent* event) {
    const QString path = FirstDroppedFile(*event);
    if (!path.isEmpty() && FileTypes::Matches(path)) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) { AcceptDrag(event); }

void MainWindow::dragMoveEvent(QDragMoveEvent* event) { AcceptDrag(event); }

void MainWindow::dropEvent(QDropEvent* event) {
    const QString path = FirstDroppedFile(*event);
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Qt gives a drop the keyboard state that the panel knows; under
    // Wayland that is the one of the panel's own keyboard focus (see
    // README, "Where it runs").
    const bool commandKey = event->modifiers().testFlag(Qt::ControlModifier);
    if (settings_.everyPicture)
        ReadDroppedFiles(DroppedFiles(*event), commandKey);
    else
        ReadDroppedFiles({path}, commandKey);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The press still reaches the name line.
    if (watched == pictureName && event->type() == QEvent::MouseButtonPress) RevealPicture();
    return QWidget::eventFilter(watched, event);
}

}  // namespace velmora::ui
