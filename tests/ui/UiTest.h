// The fixture of the widget tests: each test runs in its own process (CTest
// runs them one by one), with a temporary settings folder, the recording
// platform services and the application object of main().
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "FakePlatform.h"
#include "TestPictures.h"
#include "intake/CaptionComposer.h"
#include "metadata/FileRef.h"
#include "platform/PlatformServices.h"
#include "settings/Preferences.h"
#include "ui/App.h"
#include "ui/AboutWindow.h"
#include "ui/MainWindow.h"

// Readable texts in the failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* out) { *out << '"' << bytes.toStdString() << '"'; }

namespace velmora::uitest {

namespace cases {
// Prints a table row of a parameterised test by its name.
template <class T>
requires requires(const T& row) { row.name; }
void PrintTo(const T& row, std::ostream* out) { *out << row.name; }
}  // namespace cases

// Names the cases of a parameterised test after their name field.
struct ParamName {
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T>& info) const {
        return info.param.name;
    }
};

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pictures_.isValid());
        fake_ = &testing::UseFakePlatform();
        app_ = ui::App::Instance();
        ASSERT_NE(app_, nullptr);
        app_->SetQuitStep([this] {
            ++quits_;
            app_->Close();
        });
    }

    void TearDown() override {
        // Modal windows left open by a failing test would block the next
        // steps; nothing else needs undoing, each test has its own process.
        for (QWidget* widget : QApplication::topLevelWidgets()) widget->hide();
        app_->SetQuitStep({});
        platform::SetPlatform(nullptr);
    }

    // The settings folder of this test (XDG_CONFIG_HOME, set by main).
    static QString ConfigFolder() { return qEnvironmentVariable("XDG_CONFIG_HOME"); }
    static QString PrefsPath() { return ConfigFolder() + QStringLiteral("/Velmora.plist"); }

    static void WritePreferencesFile(const QByteArray& xml) {
        QDir().mkpath(ConfigFolder());
        ASSERT_TRUE(WriteFile(PrefsPath(), xml));
    }

    static QByteArray Prefs(bool bbcode, bool autoCut, bool autoQuit, bool url, const QString& image) {
        const auto yes = [](bool b) { return QByteArray(b ? "yes" : "no"); };
        return "<root><BBcode>" + yes(bbcode) + "</BBcode><AutoCut>" + yes(autoCut) + "</AutoCut><AutoQuit>" +
               yes(autoQuit) + "</AutoQuit><URLstate>" + yes(url) + "</URLstate><URLimage>" +
               image.toHtmlEscaped().toUtf8() + "</URLimage><windPos>24,48,0,0</windPos></root>";
    }

    static QByteArray ReadPrefsFile() {
        QFile file(PrefsPath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return file.readAll();
    }

    // Runs the start-up handler and returns the main window. The splash is
    // put away at once unless the test is about it.
    ui::MainWindow* Start(bool keepSplash = false) {
        app_->Open();
        if (!keepSplash) {
            if (ui::AboutWindow* about = ui::AboutWindow::Existing()) about->hide();
        }
        return ui::MainWindow::Instance();
    }

    // A picture with EXIF data in the temporary folder.
    QString Picture(const QString& name, const Camera& camera = {}) {
        const QString path = pictures_.filePath(name);
        EXPECT_TRUE(WriteFile(path, ExifJpeg(camera)));
        return path;
    }
    QString PictureWithoutExif(const QString& name) {
        const QString path = pictures_.filePath(name);
        EXPECT_TRUE(WriteFile(path, PlainJpeg()));
        return path;
    }
    QString Folder(const QString& name) {
        QDir(pictures_.path()).mkpath(name);
        return pictures_.filePath(name);
    }

    // The caption of a picture of the default camera (Picture(): Velmora T1,
    // 1/250 s, f/5.6, ISO 200, 50 mm), written out: what the window must show.
    static QString ExpectedCaption(const QString& path,
                                   intake::CaptionForm form,
                                   bool withUrl = false,
                                   const QString& base = {}) {
        const QString name = QFileInfo(path).fileName();
        if (form == intake::CaptionForm::Plain) {
            return QStringLiteral("Nom de l'image: ") + name +
                   QString::fromUtf8(
                       "\rAppareil: Velmora T1 - Vitesse:  1/250e \xC3\xA0 f:5.6 - 200 ISO - Focale: 50 mm.");
        }
        QString caption = QStringLiteral("[font=Trebuchet Ms][color=#666666][b]Nom de l'image:[/b] ") + name +
                          QString::fromUtf8(
                              "[/color][/font]\r[font=Trebuchet Ms][color=#666666][b]Appareil:[/b] Velmora T1 - "
                              "[b]Vitesse:[/b]  1/250e [b]\xC3\xA0[/b] f:5.6 - 200 ISO - [b]Focale:[/b] 50 mm."
                              "[/color][/font]");
        if (withUrl && !base.isEmpty())
            caption.prepend(QStringLiteral("[img]") + base + name + QStringLiteral("[/img]\r"));
        return caption;
    }

    // The caption field's text with the separators of the caption: the
    // field shows a carriage return as a line break.
    static QString FieldCaption(const ui::MainWindow& window);

    // Runs answer on the first modal window that comes up, from a timer, while
    // the code under test waits in that window's own event loop.
    static void AnswerModal(std::function<void(QWidget*)> answer);

    testing::FakePlatform* fake_ = nullptr;
    ui::App* app_ = nullptr;
    int quits_ = 0;
    QTemporaryDir pictures_;
};

}  // namespace velmora::uitest
