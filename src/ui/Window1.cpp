/*
 * Runs the main panel: it takes a dropped picture, has the caption composed, shows it and,
 * depending on the settings, copies it and quits the program. A drop goes through DropObject,
 * which stores the picture in Globals::globalf, to readExif and GetEXIFInfo; changing the BBcode
 * or URL box reads that same picture again. The boxes and the bevel menu write straight into the
 * preferences. OpenControls loads these into the controls once and has to run after the
 * preferences are read, since building the window only gives the controls fixed starting values.
 */
#include "ui/Window1.h"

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
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <velmora/Version.h>

#include "intake/CaptionComposer.h"
#include "intake/Intake.h"
#include "platform/PlatformServices.h"
#include "settings/Globals.h"
#include "settings/Preferences.h"
#include "ui/App.h"
#include "ui/FileTypes.h"
#include "ui/MenuBar1.h"
#include "ui/WindAlert.h"
#include "ui/WindURL.h"

namespace velmora::ui {

namespace prefs = velmora::preferences;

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

QString FileName(const metadata::FileRef& file) {
    // The name is held as the file system's bytes, as DropObject passes them in, so decodeName
    // turns it into text.
    return QFile::decodeName(QByteArray::fromStdString(file.Name()));
}

// A tooltip shows markup when its text looks like markup: a name that does
// is given as the markup of its plain text.
QString PlainToolTip(const QString& text) {
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

// Failure travels in the text itself: "Error" or "error" at the start marks a failed caption for
// GetEXIFInfo and readExif alike.
bool IsErrorResult(const QString& text) { return text.startsWith(QStringLiteral("Error"), Qt::CaseInsensitive); }

}  // namespace

Window1* Window1::Instance() {
    // No pointer is kept: an existing window is found among the top-level widgets, so a deleted
    // one is never returned. A new one is neither shown nor has its stored settings loaded here.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<Window1*>(widget)) return window;
    }
    return new Window1();
}

Window1::Window1(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Window1"));
    setWindowTitle(QStringLiteral("Velmora"));
    // A floating panel above the windows of every application, with close
    // and minimise buttons and no maximise button.
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // This makes the window the bar's parent, which the destructor has to undo.
    layout->setMenuBar(MenuBar1::Instance());

    Content = new QWidget(this);
    Content->setObjectName(QStringLiteral("Content"));
    Content->setFixedSize(kWidth, kHeight);
    layout->addWidget(Content);

    CheckBox1 = new QCheckBox(QStringLiteral("Include BBcode tags"), Content);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(18, 130, 130, 20);
    CheckBox1->setFont(CheckBoxFont());
    CheckBox1->setChecked(true);
    CheckBox1->setToolTip(
        QStringLiteral("BBcodes are tags used and compatible by PHPBB, IPB forums and others one."));

    EditField1 = new QPlainTextEdit(Content);
    EditField1->setObjectName(QStringLiteral("EditField1"));
    EditField1->setGeometry(24, 44, 152, 68);
    EditField1->setFont(SystemFont(9));
    {
        QPalette palette = EditField1->palette();
        palette.setColor(QPalette::Text, Qt::black);
        palette.setColor(QPalette::Base, Qt::white);
        EditField1->setPalette(palette);
    }
    EditField1->setReadOnly(true);
    EditField1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    EditField1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    EditField1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    EditField1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    EditField1->setFrameShape(QFrame::StyledPanel);
    EditField1->setFocusPolicy(Qt::StrongFocus);
    // Drops on the caption field go to the window.
    EditField1->setAcceptDrops(false);
    // The viewport lies over the frame and would otherwise take the drop itself.
    EditField1->viewport()->setAcceptDrops(false);

    CheckBox2 = new QCheckBox(QStringLiteral("Easy \"Cut and Paste\""), Content);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox2->setGeometry(18, 150, 130, 20);
    CheckBox2->setFont(CheckBoxFont());
    CheckBox2->setChecked(true);
    CheckBox2->setToolTip(QStringLiteral(
        "This option avoid to copy automatically the content of the field above into the Clipboard. You can "
        "easily and imediately paste it into your forum's field..."));

    StaticText1 = new QLabel(QStringLiteral("Drag an EXIF/JPEG Image here"), Content);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(0, 4, 196, 20);
    StaticText1->setFont(SystemFont(10, true));
    StaticText1->setAlignment(Qt::AlignCenter);
    SetTextColour(StaticText1, Qt::black);

    StaticText2 = new QLabel(Content);
    StaticText2->setObjectName(QStringLiteral("StaticText2"));
    StaticText2->setGeometry(0, 115, 196, 17);
    StaticText2->setFont(SystemFont(10));
    StaticText2->setAlignment(Qt::AlignCenter);
    StaticText2->setTextFormat(Qt::PlainText);
    StaticText2->setWordWrap(true);
    SetTextColour(StaticText2, QColor(0xFF, 0x00, 0x00));

    StaticText3 = new QLabel(Content);
    StaticText3->setObjectName(QStringLiteral("StaticText3"));
    StaticText3->setGeometry(0, 23, 196, 20);
    StaticText3->setFont(SystemFont(10));
    StaticText3->setAlignment(Qt::AlignCenter);
    StaticText3->setTextFormat(Qt::PlainText);
    SetTextColour(StaticText3, QColor(0x6E, 0x6E, 0x6E));
    StaticText3->setCursor(Qt::PointingHandCursor);
    StaticText3->installEventFilter(this);

    StaticText4 = new QLabel(Content);
    StaticText4->setObjectName(QStringLiteral("StaticText4"));
    StaticText4->setGeometry(133, 176, 60, 20);
    StaticText4->setFont(SystemFont(9));
    StaticText4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    StaticText4->setTextFormat(Qt::PlainText);
    SetTextColour(StaticText4, Qt::black);

    CheckBox3 = new QCheckBox(QStringLiteral("Add pict URL..."), Content);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    CheckBox3->setGeometry(18, 170, 102, 20);
    CheckBox3->setFont(CheckBoxFont());
    CheckBox3->setChecked(false);
    CheckBox3->setToolTip(QStringLiteral(
        "Check this option if you want to add the URL of your picture before EXIF datas (BBcode checked only)"));

    BevelButton1 = new QToolButton(Content);
    BevelButton1->setObjectName(QStringLiteral("BevelButton1"));
    BevelButton1->setGeometry(153, 150, 20, 20);
    BevelButton1->setFont(SystemFont(9));
    BevelButton1->setText(QStringLiteral("..."));
    BevelButton1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    BevelButton1->setPopupMode(QToolButton::InstantPopup);
    BevelButton1->setFocusPolicy(Qt::NoFocus);
    bevelMenu_ = new QMenu(BevelButton1);
    bevelMenu_->setObjectName(QStringLiteral("BevelButton1Menu"));
    bevelRows_ = new QActionGroup(bevelMenu_);
    bevelRows_->setExclusive(true);
    BevelButton1->setMenu(bevelMenu_);

    // Connected last, so the setChecked calls above do not run the handlers and overwrite
    // preferences.
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1_Action(); });
    connect(CheckBox2, &QCheckBox::toggled, this, [this] { CheckBox2_Action(); });
    connect(CheckBox3, &QCheckBox::toggled, this, [this] { CheckBox3_Action(); });
}

Window1::~Window1() {
    // The menu bar outlives the window: the application keeps using it.
    if (QLayout* own = layout()) own->setMenuBar(nullptr);
    MenuBar1* menuBar = MenuBar1::Instance();
    // A widget deletes its children, so the bar must have no parent before the base destructor
    // runs; a bar that another widget has taken over is left there.
    if (menuBar->parentWidget() == this) menuBar->setParent(nullptr);
}

void Window1::OpenControls() {
    // Loading happens once; later calls change nothing, even after the preferences have changed.
    // SettleOpeningState comes last because it ends the opening phase that CheckBox3_Open starts.
    if (opened_) return;
    opened_ = true;
    CheckBox1_Open();
    CheckBox2_Open();
    StaticText4_Open();
    CheckBox3_Open();
    BevelButton1_Open();
    Open();
    SettleOpeningState();
}

void Window1::SettleOpeningState() {
    // A box raises its change only when its value changes: whatever the
    // stored values, the dependent controls follow the settings now, and
    // the first tick of "Add pict URL..." by the user opens the URL window.
    CheckBox3->setEnabled(prefs::g_ButtBBcode);
    BevelButton1->setEnabled(prefs::g_ButtAutoCut);
    initAction_ = false;
}

void Window1::CheckBox1_Open() { CheckBox1->setChecked(prefs::g_ButtBBcode); }

void Window1::CheckBox2_Open() { CheckBox2->setChecked(prefs::g_ButtAutoCut); }

void Window1::StaticText4_Open() {
    StaticText4->setText(VersionLabel(version::MajorVersion, version::MinorVersion, version::BugVersion,
                                      version::NonReleaseVersion));
}

void Window1::CheckBox3_Open() {
    // Raised before setChecked, which calls CheckBox3_Action at once when the value changes: a
    // stored true then skips the URL window and lowers the flag, a stored false raises no signal
    // and leaves it to SettleOpeningState.
    initAction_ = true;
    CheckBox3->setChecked(prefs::g_ButtURL);
}

void Window1::BevelButton1_Open() {
    BevelButton1->setText(QStringLiteral("..."));
    // The rows are made on the first call only; their position in the menu doubles as the row
    // number that ChooseBevelButton1Row takes.
    if (bevelMenu_->actions().isEmpty()) {
        const QString rows[] = {QStringLiteral("Don't quit after a cut (default)"),
                                QStringLiteral("Quit immediatly after a cut")};
        for (int row = 0; row < 2; ++row) {
            QAction* action = bevelMenu_->addAction(rows[row]);
            action->setObjectName(QStringLiteral("BevelButton1Row%1").arg(row));
            action->setCheckable(true);
            action->setData(row);
            bevelRows_->addAction(action);
            connect(action, &QAction::triggered, this, [this, row] { ChooseBevelButton1Row(row); });
        }
    }
    bevelRow_ = prefs::g_autoQuit ? 1 : 0;
    // setChecked does not raise triggered, so restoring the stored row does not go through
    // ChooseBevelButton1Row.
    bevelMenu_->actions().at(bevelRow_)->setChecked(true);
}

void Window1::Open() {
    // Dropped files of the type set "special/any": any file.
    setAcceptDrops(true);
}

void Window1::ChooseBevelButton1Row(int row) {
    const QList<QAction*> rows = bevelMenu_->actions();
    // A row the menu does not have changes nothing; before BevelButton1_Open has run that is any
    // row.
    if (row < 0 || row >= rows.size()) return;
    bevelRow_ = row;
    rows.at(row)->setChecked(true);
    BevelButton1_Action(row);
}

void Window1::CheckBox1_Action() {
    // The caption follows the box first: the composer reads the box itself.
    if (Globals::globalf) readExif(*Globals::globalf);
    prefs::g_ButtBBcode = CheckBox1->isChecked();
    // Disabling CheckBox3 leaves its tick and g_ButtURL as they are.
    CheckBox3->setEnabled(prefs::g_ButtBBcode);
}

void Window1::CheckBox2_Action() {
    // The present caption is not read again, so ticking the box copies nothing until the next
    // reading.
    prefs::g_ButtAutoCut = CheckBox2->isChecked();
    BevelButton1->setEnabled(prefs::g_ButtAutoCut);
}

void Window1::CheckBox3_Action() {
    // Stored first because GetEXIFInfo reads g_ButtURL, not the box.
    prefs::g_ButtURL = CheckBox3->isChecked();
    if (CheckBox3->isChecked() && !initAction_) {
        platform::Platform().Beep();
        // Blocks until ok is pressed, so the address and g_alertURLerror are up to date for the
        // test and the reading below.
        WindURL::Show(this);
    } else {
        initAction_ = false;
    }
    // The alert needs the box ticked: unticking it stays silent even while the address is marked
    // as wrong.
    if (Globals::g_alertURLerror && prefs::g_ButtURL) {
        platform::Platform().Beep();
        WindAlert::Show(this);
    }
    if (Globals::globalf) readExif(*Globals::globalf);
}

// Row 0 keeps the program running after a cut, row 1 quits; readExif acts on this only while
// g_ButtAutoCut is on too.
void Window1::BevelButton1_Action(int row) { prefs::g_autoQuit = row != 0; }

bool Window1::StaticText3_MouseDown(int /*x*/, int /*y*/) {
    if (!Globals::globalf) return false;
    // A fresh reference to the item at the path itself (an alias is not
    // followed).
    const QString path = QFile::decodeName(QByteArray::fromStdString(Globals::globalf->AbsolutePath().string()));
    platform::PlatformServices& services = platform::Platform();
    const QString result = services.RunScript(platform::kScriptRevealApplToFront, {QStringLiteral("FINDER")});
    // A failed script only beeps; the reveal below is tried in any case.
    if (result.compare(QStringLiteral("ok"), Qt::CaseInsensitive) != 0) services.Beep();
    switch (services.RevealInFileManager(path)) {
    case platform::RevealOutcome::Shown:
    // A failed first send passes without a message; only a failed second one is reported.
    case platform::RevealOutcome::FirstSendFailed:
        break;
    case platform::RevealOutcome::SecondSendFailed:
        services.ShowMessage(QStringLiteral("Problem to show file on finder"));
        break;
    }
    return false;
}

void Window1::DropObject(const QString& path) {
    auto picture = intake::PictureAt(QFile::encodeName(path).toStdString());
    // Nothing usable at the path: the earlier picture, its caption and the clipboard stay as they
    // are.
    if (!picture) return;
    // Replaced before the reading, so the box handlers and a click on the name use the new picture
    // even when its caption fails.
    Globals::globalf = std::move(picture);
    readExif(*Globals::globalf);
}

void Window1::readExif(const metadata::FileRef& file) {
    // Composing comes first because it may also fill the clipboard, which must be done before the
    // script and the quit below.
    const QString text = GetEXIFInfo(file);
    platform::PlatformServices& services = platform::Platform();
    // On an error only the red line changes; the previous name and caption remain, and neither the
    // script nor the quit is reached.
    if (IsErrorResult(text)) {
        services.Beep();
        StaticText2->setText(text);
        return;
    }
    ShowPictureName(FileName(file));
    StaticText2->setText(QString());
    EditField1->setPlainText(text);
    EditField1->selectAll();
    // The key's state now, not the one stored with the event that started
    // the intake.
    if (services.CommandKeyDown()) {
        services.Beep();
        services.RunScript(platform::kScriptRevealApplToFrontAndPasteClipboard, {QStringLiteral("Safari")});
    }
    // The last step, after the caption is shown and copied. It also applies when a check box
    // caused the reading. The argument true marks the quick quit for QuitProgram; without an App
    // object the event loop is ended directly.
    if (prefs::g_autoQuit && prefs::g_ButtAutoCut) {
        if (App* app = App::Instance()) {
            app->QuitProgram(true);
        } else {
            QCoreApplication::exit(0);
        }
    }
}

QString Window1::GetEXIFInfo(const metadata::FileRef& file) {
    intake::CaptionOptions options;
    // The form comes from the box, since CheckBox1_Action reads before it stores, while the URL
    // settings come from the preferences, which are stored before the reading.
    options.form = CheckBox1->isChecked() ? intake::CaptionForm::BBcode : intake::CaptionForm::Plain;
    options.withUrl = prefs::g_ButtURL;
    options.baseUrl = prefs::g_URLimage.toStdString();
    const QString caption = QString::fromStdString(intake::CaptionForFile(&file, options));
    // Leaves before the clipboard is touched, so a failure does not replace what the user has
    // there.
    if (IsErrorResult(caption)) return caption;
    if (CheckBox2->isChecked()) {
        platform::Platform().SetClipboardText(caption);
        if (App* app = App::Instance()) app->NoteClipboardWritten();
    }
    return caption;
}

QString Window1::doRound(const QString& text) {
    return QString::fromStdString(intake::doRound(text.toStdString()));
}

void Window1::ShowPictureName(const QString& name) {
    // One line: a line feed or other control character in a name shows as a space.
    QString line = name;
    // A name made of a, a line feed and b shows as "a b"; only the label's text is changed, the
    // tooltip is made from the name as it is.
    for (QChar& c : line) {
        if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
    }
    StaticText3->setText(
        StaticText3->fontMetrics().elidedText(line, Qt::ElideMiddle, StaticText3->contentsRect().width()));
    StaticText3->setToolTip(PlainToolTip(name));
}

QString Window1::VersionLabel(int major, int minor, int bug, int nonRelease) {
    // 1, 2, 3 and 4 give "v.1.2.3r4"; a nonRelease of 0 is still written, as "r0".
    return QStringLiteral("v.%1.%2.%3r%4").arg(major).arg(minor).arg(bug).arg(nonRelease);
}

// Each accessor looks its item up by the name given in MenuBar1's constructor; an unknown name
// gives nullptr. Asking the bar on each call means no action pointer is kept that could go stale.
QAction* Window1::EditMenu() const { return MenuBar1::Instance()->Item(QStringLiteral("EditMenu")); }
QAction* Window1::EditSelectAll() const { return MenuBar1::Instance()->Item(QStringLiteral("EditSelectAll")); }
QAction* Window1::UntitledMenu0() const { return MenuBar1::Instance()->Item(QStringLiteral("UntitledMenu0")); }
QAction* Window1::EditClear() const { return MenuBar1::Instance()->Item(QStringLiteral("EditClear")); }
QAction* Window1::EditPaste() const { return MenuBar1::Instance()->Item(QStringLiteral("EditPaste")); }
QAction* Window1::EditCopy() const { return MenuBar1::Instance()->Item(QStringLiteral("EditCopy")); }
QAction* Window1::EditCut() const { return MenuBar1::Instance()->Item(QStringLiteral("EditCut")); }
QAction* Window1::UntitledMenu1() const { return MenuBar1::Instance()->Item(QStringLiteral("UntitledMenu1")); }
QAction* Window1::EditUndo() const { return MenuBar1::Instance()->Item(QStringLiteral("EditUndo")); }
QAction* Window1::FileMenu() const { return MenuBar1::Instance()->Item(QStringLiteral("FileMenu")); }
QAction* Window1::FileReadEXIFdatas() const {
    return MenuBar1::Instance()->Item(QStringLiteral("FileReadEXIFdatas"));
}
QAction* Window1::FileQuit() const { return MenuBar1::Instance()->Item(QStringLiteral("FileQuit")); }
QAction* Window1::FileAboutVelmora() const {
    return MenuBar1::Instance()->Item(QStringLiteral("FileAboutVelmora"));
}

void Window1::closeEvent(QCloseEvent* event) {
    // Closing the panel ends the program: App runs the ordinary quit, and without an App object
    // the event loop is left directly.
    event->accept();
    if (App* app = App::Instance()) {
        app->QuitProgram();
    } else {
        QCoreApplication::exit(0);
    }
}

QString Window1::FirstDroppedFile(const QDropEvent& event) {
    const QMimeData* data = event.mimeData();
    if (data == nullptr || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    // Only the first item counts: when it is not a local file the drop is refused, whatever
    // follows it.
    if (urls.isEmpty() || !urls.first().isLocalFile()) return {};
    return urls.first().toLocalFile();
}

void Window1::AcceptDrag(QDragMoveEvent* event) {
    const QString path = FirstDroppedFile(*event);
    // Folders fail Matches and are refused while still being dragged.
    if (!path.isEmpty() && FileTypes::Matches(FileTypes::pSpecialAny, path)) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void Window1::dragEnterEvent(QDragEnterEvent* event) { AcceptDrag(event); }

void Window1::dragMoveEvent(QDragMoveEvent* event) { AcceptDrag(event); }

void Window1::dropEvent(QDropEvent* event) {
    const QString path = FirstDroppedFile(*event);
    // The type was already tested while dragging; here only a missing local path is refused.
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    DropObject(path);
}

bool Window1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == StaticText3 && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        // StaticText3_MouseDown returns false on every path, so the label still receives the press
        // as well.
        return StaticText3_MouseDown(at.x(), at.y());
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace velmora::ui
