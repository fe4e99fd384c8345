// The windows as built: titles, sizes, frames, and every control's name,
// kind, place, size, text, colour, font and help tag, in creation order.
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <velmora/Version.h>

#include "UiTest.h"
#include "ui/AboutWindow.h"
#include "ui/UrlAlert.h"
#include "ui/UrlWindow.h"
#include "ui/SplashPicture.h"

namespace velmora::uitest {
namespace {

using cases::PrintTo;

struct ControlCase {
    const char* name;
    const char* kind;  // class name
    QRect geometry;
    const char* text;  // nullptr: not checked
    int pixelSize;     // 0: the system font's default size
    bool bold;
    QRgb colour;      // text colour; 0: not checked
    const char* tip;  // nullptr: none
};

void CheckControls(const QWidget& parent, const std::vector<ControlCase>& cases) {
    // Creation order: the order of the children.
    QStringList order;
    for (QObject* child : parent.children()) {
        if (child->isWidgetType() && !child->objectName().isEmpty() &&
            !child->objectName().startsWith(QStringLiteral("qt_"))) {
            order << child->objectName();
        }
    }
    QStringList expectedOrder;
    for (const ControlCase& c : cases) expectedOrder << QString::fromLatin1(c.name);
    EXPECT_EQ(order, expectedOrder);

    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* widget = parent.findChild<QWidget*>(QString::fromLatin1(c.name), Qt::FindDirectChildrenOnly);
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), c.kind);
        EXPECT_EQ(widget->geometry(), c.geometry);
        EXPECT_TRUE(widget->isEnabled());
        if (c.text != nullptr) {
            QString text;
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                text = button->text();
            else if (auto* label = qobject_cast<QLabel*>(widget))
                text = label->text();
            else if (auto* line = qobject_cast<QLineEdit*>(widget))
                text = line->text();
            else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
                text = plain->toPlainText();
            EXPECT_EQ(text, QString::fromUtf8(c.text));
        }
        if (c.pixelSize != 0) {
            EXPECT_EQ(widget->font().pixelSize(), c.pixelSize);
        }
        EXPECT_EQ(widget->font().bold(), c.bold);
        if (c.colour != 0) {
            const QPalette::ColorRole role =
                qobject_cast<QPlainTextEdit*>(widget) != nullptr ? QPalette::Text : QPalette::WindowText;
            EXPECT_EQ(widget->palette().color(role).rgb(), c.colour);
        }
        EXPECT_EQ(widget->toolTip(), c.tip == nullptr ? QString() : QString::fromUtf8(c.tip));
    }
}

class Windows : public UiTest {};

TEST_F(Windows, MainWindowIsTheSmallFloatingPanel) {
    ui::MainWindow* window = Start();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Velmora"));
    EXPECT_EQ(window->content->size(), QSize(196, 198));
    EXPECT_EQ(window->content->geometry().top(), window->layout()->menuBar()->height());
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->size().width(), 196);
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window->acceptDrops());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(ui::MainWindow::Instance(), window);
}

TEST_F(Windows, MainWindowControls) {
    ui::MainWindow* window = Start();
    const QString version = ui::MainWindow::VersionLabel(
        version::MajorVersion, version::MinorVersion, version::BugVersion, version::NonReleaseVersion);
    const std::string versionText = version.toStdString();
    CheckControls(
        *window->content,
        {
            {"bbcodeBox",
             "QCheckBox",
             QRect(18, 130, 130, 20),
             "Include BBcode tags",
             11,
             false,
             0,
             "BBcodes are tags used and compatible by PHPBB, IPB forums and others one."},
            {"captionField", "QPlainTextEdit", QRect(24, 44, 152, 68), "", 9, false, 0xFF000000, nullptr},
            {"clipboardBox",
             "QCheckBox",
             QRect(18, 150, 130, 20),
             "Easy \"Cut and Paste\"",
             11,
             false,
             0,
             "This option avoid to copy automatically the content of the field above into the "
             "Clipboard. You can easily and imediately paste it into your forum's field..."},
            {"dropPrompt",
             "QLabel",
             QRect(0, 4, 196, 20),
             "Drag an EXIF/JPEG Image here",
             10,
             true,
             0xFF000000,
             nullptr},
            {"errorLine", "QLabel", QRect(0, 115, 196, 17), "", 10, false, 0xFFFF0000, nullptr},
            {"pictureName", "QLabel", QRect(0, 23, 196, 20), "", 10, false, 0xFF6E6E6E, nullptr},
            {"versionLabel", "QLabel", QRect(133, 176, 60, 20), versionText.c_str(), 9, false, 0xFF000000, nullptr},
            {"pictureUrlBox",
             "QCheckBox",
             QRect(18, 170, 102, 20),
             "Add pict URL...",
             11,
             false,
             0,
             "Check this option if you want to add the URL of your picture before EXIF datas (BBcode "
             "checked only)"},
            {"afterCutButton", "QToolButton", QRect(153, 150, 20, 20), "...", 9, false, 0, nullptr},
        });
    EXPECT_TRUE(window->captionField->isReadOnly());
    EXPECT_EQ(window->captionField->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(window->captionField->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(window->captionField->palette().color(QPalette::Base).rgb(), 0xFFFFFFFFu);
    EXPECT_EQ(window->dropPrompt->alignment(), Qt::AlignCenter);
    EXPECT_EQ(window->errorLine->alignment(), Qt::AlignCenter);
    EXPECT_TRUE(window->errorLine->wordWrap());
    EXPECT_EQ(window->pictureName->alignment(), Qt::AlignCenter);
    EXPECT_TRUE(window->versionLabel->alignment() & Qt::AlignRight);
    EXPECT_EQ(window->afterCutButton->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(window->afterCutButton->popupMode(), QToolButton::InstantPopup);
}

// What a tooltip shows of its text: markup as markup, anything else as it is.
QString ShownToolTip(const QString& tip) {
    // Follows Qt's own guess for a tooltip whose format is not stated. A tip without tags comes
    // back unchanged; for one taken as markup, the document below drops tags and resolves
    // entities, so "&lt;b&gt;" becomes "<b>" again.
    if (!Qt::mightBeRichText(tip)) return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

// file is used as a real file name on disk, so it must be one that the file system accepts, line
// feed and angle brackets included.
struct NameCase {
    const char* name;
    QString file;
    QString line;  // the name line's text; empty: elided, checked by its ends
};

class NameLine : public UiTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameLine, ShowsTheNameInOneLineAndWholeInItsTooltip) {
    const NameCase& c = GetParam();
    ui::MainWindow* window = Start();
    const QFont font = window->pictureName->font();
    app_->OpenDocument(Picture(c.file));
    QLabel* line = window->pictureName;
    ASSERT_EQ(window->errorLine->text(), QString()) << window->errorLine->text().toStdString();
    if (!c.line.isEmpty()) {
        EXPECT_EQ(line->text(), c.line);
    } else {
        // Elided in the middle: both ends of the name stay.
        ASSERT_GT(line->fontMetrics().horizontalAdvance(c.file), line->width());
        EXPECT_TRUE(line->text().contains(QChar(0x2026))) << line->text().toStdString();
        EXPECT_TRUE(line->text().startsWith(c.file.left(4))) << line->text().toStdString();
        EXPECT_TRUE(line->text().endsWith(c.file.right(8))) << line->text().toStdString();
    }
    EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->contentsRect().width());
    EXPECT_EQ(ShownToolTip(line->toolTip()), c.file);
    // A name is text, never markup.
    EXPECT_EQ(line->textFormat(), Qt::PlainText);
    EXPECT_EQ(line->geometry(), QRect(0, 23, 196, 20));
    EXPECT_EQ(line->font(), font);
}

INSTANTIATE_TEST_SUITE_P(
    Names,
    NameLine,
    ::testing::Values(
        NameCase{"Short", QStringLiteral("IMG_0042.JPG"), QStringLiteral("IMG_0042.JPG")},
        NameCase{"Long", QStringLiteral("Vacances_2024_Bretagne_Pointe_du_Raz_au_coucher_du_soleil_0042.jpg"), {}},
        NameCase{"Markup", QStringLiteral("<h1><b>BIG<i>x.tif"), QStringLiteral("<h1><b>BIG<i>x.tif")},
        NameCase{"Image", QStringLiteral("<img src=x.png>.jpg"), QStringLiteral("<img src=x.png>.jpg")},
        NameCase{"LineFeed", QStringLiteral("two\nlines.jpg"), QStringLiteral("two lines.jpg")}),
    ParamName());

TEST_F(Windows, LabelsThatShowDataShowPlainText) {
    ui::MainWindow* window = Start();
    const QLabel* labels[] = {
        window->errorLine, window->pictureName, window->versionLabel, ui::AboutWindow::Instance()->versionLine};
    for (const QLabel* label : labels)
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

TEST_F(Windows, VersionLabel) {
    EXPECT_EQ(ui::MainWindow::VersionLabel(2, 1, 0, 5), QStringLiteral("v.2.1.0r5"));
    EXPECT_EQ(ui::MainWindow::VersionLabel(1, 10, 3, 0), QStringLiteral("v.1.10.3r0"));
    ui::MainWindow* window = Start();
    EXPECT_EQ(window->versionLabel->text(),
              QStringLiteral("v.%1.%2.%3r%4")
                  .arg(version::MajorVersion)
                  .arg(version::MinorVersion)
                  .arg(version::BugVersion)
                  .arg(version::NonReleaseVersion));
}

TEST_F(Windows, UrlWindow) {
    ui::MainWindow* window = Start();
    ui::UrlWindow* url = ui::UrlWindow::Instance(window, QStringLiteral("http://stored.example/"));
    EXPECT_EQ(ui::UrlWindow::Instance(window, QString()), url);
    EXPECT_EQ(url->windowTitle(), QStringLiteral("Untitled"));
    EXPECT_EQ(url->size(), QSize(311, 95));
    EXPECT_EQ(url->minimumSize(), url->maximumSize());
    EXPECT_EQ(url->parentWidget(), window);
    EXPECT_EQ(url->windowModality(), Qt::WindowModal);
    EXPECT_EQ(url->windowFlags() & Qt::Sheet, Qt::Sheet);
    CheckControls(
        *url,
        {
            {"promptLabel",
             "QLabel",
             QRect(7, 8, 297, 20),
             "Enter the base URL of your picture :",
             10,
             true,
             0xFF000000,
             nullptr},
            {"addressField", "QLineEdit", QRect(15, 33, 276, 22), "http://stored.example/", 0, false, 0, nullptr},
            {"okButton", "QPushButton", QRect(214, 62, 80, 20), "ok", 0, false, 0, nullptr},
        });
    EXPECT_EQ(url->promptLabel->alignment(), Qt::AlignCenter);
    EXPECT_FALSE(url->okButton->isDefault());
    EXPECT_FALSE(url->okButton->autoDefault());
    EXPECT_EQ(url->addressField->maxLength(), 32767);
    delete url;
}

TEST_F(Windows, AlertWindowDrawsTheInformationIcon) {
    ui::MainWindow* window = Start();
    ui::UrlAlert* alert = ui::UrlAlert::Instance(window);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Alert"));
    EXPECT_EQ(alert->size(), QSize(334, 80));
    EXPECT_EQ(alert->parentWidget(), window);
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_EQ(alert->windowFlags() & Qt::Sheet, Qt::Sheet);
    CheckControls(*alert,
                  {
                      {"noteIcon", "velmora::ui::AlertIcon", QRect(18, 8, 49, 51), nullptr, 0, false, 0, nullptr},
                      {"messageLabel",
                       "QLabel",
                       QRect(81, 20, 221, 20),
                       "URL doesn't start by \"http://\"",
                       0,
                       false,
                       0xFF000000,
                       nullptr},
                      {"closeButton", "QPushButton", QRect(127, 49, 80, 20), "close", 0, false, 0, nullptr},
                  });
    EXPECT_EQ(alert->noteIcon->focusPolicy(), Qt::NoFocus);

    // The canvas shows the style's information icon at its top-left corner
    // over its erased background.
    const QImage drawn = alert->noteIcon->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QImage expected(drawn.size(), QImage::Format_ARGB32);
    expected.fill(alert->noteIcon->palette().color(QPalette::Window));
    {
        QPainter painter(&expected);
        const QIcon icon = alert->style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, alert->noteIcon);
        ASSERT_FALSE(icon.isNull());
        painter.drawPixmap(QPoint(0, 0), icon.pixmap(QSize(49, 49)));
    }
    EXPECT_EQ(drawn, expected);
    const QColor background = alert->noteIcon->palette().color(QPalette::Window);
    int iconPixels = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) iconPixels += drawn.pixelColor(x, y) != background ? 1 : 0;
    }
    EXPECT_GT(iconPixels, 100);
    delete alert;
}

TEST_F(Windows, AboutWindow) {
    ui::AboutWindow* about = ui::AboutWindow::Instance();
    EXPECT_EQ(ui::AboutWindow::Instance(), about);
    EXPECT_EQ(about->windowTitle(), QStringLiteral("Untitled"));
    EXPECT_EQ(about->size(), QSize(700, 205));
    EXPECT_EQ(about->minimumSize(), QSize(64, 64));
    EXPECT_EQ(about->maximumSize(), QSize(32000, 32000));
    EXPECT_TRUE(about->isModal());
    EXPECT_TRUE(about->HasBackground());
    EXPECT_FALSE(about->splashTimer->isActive());
    EXPECT_EQ(about->splashTimer->interval(), 3000);
    EXPECT_TRUE(about->splashTimer->isSingleShot());
    EXPECT_EQ(about->versionLine->geometry(), QRect(49, 181, 611, 22));
    EXPECT_EQ(about->versionLine->alignment(), Qt::AlignCenter);
    EXPECT_EQ(about->versionLine->palette().color(QPalette::WindowText).rgb(), 0xFFFFFFFFu);
    EXPECT_EQ(about->versionLine->font().family(), QStringLiteral("Geneva"));
    EXPECT_EQ(about->versionLine->font().pixelSize(), 10);
    EXPECT_FALSE(about->versionLine->font().bold());
    EXPECT_EQ(about->versionLine->text(),
              ui::AboutWindow::VersionLine(QString::fromUtf8(version::PackageInfo),
                                           version::MajorVersion,
                                           version::MinorVersion,
                                           version::BugVersion,
                                           version::NonReleaseVersion,
                                           QString::fromUtf8(version::LongVersion)));
}

TEST_F(Windows, StyleGivesTheMenuBarsOverflowIconOnlyWhenDrawn) {
    // The cast is needed to reach baseStyle(), whose icons are the reference for the ones that the
    // application's style hands out.
    auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    for (const QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        const QIcon deferred = style->standardIcon(which);
        const QIcon real = style->baseStyle()->standardIcon(which);
        ASSERT_FALSE(deferred.isNull());
        EXPECT_EQ(deferred.pixmap(QSize(16, 16)).toImage(), real.pixmap(QSize(16, 16)).toImage());
    }
    // Other icons come straight from the platform's style.
    EXPECT_EQ(style->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(QSize(32, 32)).toImage(),
              style->baseStyle()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(QSize(32, 32)).toImage());
}

TEST_F(Windows, AboutVersionLine) {
    struct Case {
        int nonRelease;
        const char* line;
    };
    for (const Case& c : {Case{0, "Velmora - v1.2.3 - Velmora 1.2.3 long"},
                          Case{4, "Velmora - v1.2.3 beta4 - Velmora 1.2.3 long"},
                          Case{12, "Velmora - v1.2.3 beta12 - Velmora 1.2.3 long"}}) {
        EXPECT_EQ(ui::AboutWindow::VersionLine(
                      QStringLiteral("Velmora"), 1, 2, 3, c.nonRelease, QStringLiteral("Velmora 1.2.3 long")),
                  QString::fromLatin1(c.line));
    }
}

TEST_F(Windows, SplashPictureIsLoadedOnceAndRetriedWhenMissing) {
    ui::splash::Forget();
    ui::splash::SetPictureSource(pictures_.filePath(QStringLiteral("missing.png")));
    EXPECT_TRUE(ui::splash::SplashPicture().isNull());
    ui::splash::SetPictureSource(QString());
    const QPixmap picture = ui::splash::SplashPicture();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(700, 205));
    // Kept: a later call gives the same picture even when its source went.
    ui::splash::SetPictureSource(pictures_.filePath(QStringLiteral("missing.png")));
    EXPECT_EQ(ui::splash::SplashPicture().cacheKey(), picture.cacheKey());
}

TEST_F(Windows, AboutWindowWithoutItsPictureHasNoBackground) {
    ui::splash::Forget();
    ui::splash::SetPictureSource(pictures_.filePath(QStringLiteral("missing.png")));
    ui::AboutWindow* about = ui::AboutWindow::Instance();
    EXPECT_FALSE(about->HasBackground());
    EXPECT_FALSE(about->versionLine->text().isEmpty());
}

}  // namespace
}  // namespace velmora::uitest
