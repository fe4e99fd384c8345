// The program's other windows in front of the floating panel: each belongs
// to the panel (its transient parent), so that window managers and macOS
// stack it above; and the menu shortcuts answer whichever of them is in
// front. The stacking itself, on a real X server with and without a window
// manager, is the end-to-end test's.
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "UiTest.h"
#include "platform/WindowStacking.h"
#include "ui/MenuBar.h"
#include "ui/AboutWindow.h"
#include "ui/UrlAlert.h"
#include "ui/UrlWindow.h"

namespace velmora::uitest {
namespace {

using cases::PrintTo;

enum class Front { MainWindow, Splash, AboutFromMenu, UrlWindow, Alert };

struct FrontCase {
    const char* name;
    Front front;
};

// The panel the window belongs to, as the window system is told.
QWindow* TransientParent(QWidget* window) {
    return window->windowHandle() != nullptr ? window->windowHandle()->transientParent() : nullptr;
}

class FrontWindows : public UiTest, public ::testing::WithParamInterface<FrontCase> {
protected:
    // Brings up the case's window in front and runs act on it, active;
    // the URL window and the alert run their own modal loops meanwhile.
    void WithWindowInFront(Front front, const std::function<void(QWidget*)>& act) {
        ui::MainWindow* window = Start(front == Front::Splash);
        const auto run = [act](QWidget* shown) {
            QApplication::setActiveWindow(shown);
            act(shown);
        };
        switch (front) {
        case Front::MainWindow: run(window); break;
        case Front::Splash:
            ASSERT_NE(ui::AboutWindow::Existing(), nullptr);
            ASSERT_TRUE(ui::AboutWindow::Existing()->isVisible());
            run(ui::AboutWindow::Existing());
            break;
        case Front::AboutFromMenu:
            ui::MenuBar::Instance()->Item(QStringLiteral("about"))->trigger();
            run(ui::AboutWindow::Existing());
            break;
        case Front::UrlWindow:
            AnswerModal([run](QWidget* modal) {
                auto* url = qobject_cast<ui::UrlWindow*>(modal);
                ASSERT_NE(url, nullptr);
                run(url);
                // An address that brings no alert after it.
                url->addressField->setText(QStringLiteral("http://example.org/"));
                url->okButton->click();
            });
            window->pictureUrlBox->click();
            break;
        case Front::Alert:
            AnswerModal([run](QWidget* modal) {
                auto* url = qobject_cast<ui::UrlWindow*>(modal);
                ASSERT_NE(url, nullptr);
                AnswerModal([run](QWidget* next) {
                    auto* alert = qobject_cast<ui::UrlAlert*>(next);
                    ASSERT_NE(alert, nullptr);
                    run(alert);
                    alert->closeButton->click();
                });
                url->addressField->setText(QStringLiteral("ftp://example.org"));
                url->okButton->click();
            });
            window->pictureUrlBox->click();
            break;
        }
    }

    // Runs act and tells whether an open-file dialog came up meanwhile; the
    // dialog is cancelled at once. parent: the panel it belonged to.
    static bool OpenDialogCameUp(const std::function<void()>& act, QWindow** parent = nullptr) {
        bool seen = false;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible()) return;
            seen = true;
            if (parent != nullptr) *parent = TransientParent(dialog);
            dialog->reject();
        });
        poll.start();
        act();
        return seen;
    }

    // Where a key typed in the window goes: its focused control, else itself.
    static QWidget* KeyTarget(QWidget* window) {
        QWidget* focused = window->focusWidget();
        return focused != nullptr ? focused : window;
    }
};

// The windows other than the panel.
class OwnWindows : public FrontWindows {};

TEST_P(OwnWindows, BelongToThePanel) {
    QWindow* panel = nullptr;
    QWindow* belongsTo = nullptr;
    QWindow* dialogBelongsTo = nullptr;
    WithWindowInFront(GetParam().front, [&](QWidget* front) {
        panel = ui::MainWindow::Instance()->windowHandle();
        belongsTo = TransientParent(front);
        // The open dialog asked for from this window belongs to the panel
        // too, not to a window that may hide while it is up.
        EXPECT_TRUE(OpenDialogCameUp([front] { QTest::keyClick(KeyTarget(front), Qt::Key_O, Qt::ControlModifier); },
                                     &dialogBelongsTo));
    });
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(belongsTo, panel);
    EXPECT_EQ(dialogBelongsTo, panel);
}

TEST_P(FrontWindows, CtrlOOpensTheDialogAndCtrlQQuits) {
    bool opened = false;
    int quitsWhileInFront = 0;
    WithWindowInFront(GetParam().front, [&](QWidget* front) {
        ASSERT_EQ(QApplication::activeWindow(), front);
        opened = OpenDialogCameUp([front] { QTest::keyClick(KeyTarget(front), Qt::Key_O, Qt::ControlModifier); });
        // The cancelled dialog gave the activation back to the window.
        QApplication::setActiveWindow(front);
        QTest::keyClick(KeyTarget(front), Qt::Key_Q, Qt::ControlModifier);
        quitsWhileInFront = quits_;
    });
    EXPECT_TRUE(opened);
    EXPECT_EQ(quitsWhileInFront, 1);
}

const FrontCase kOwnWindows[] = {
    {"Splash", Front::Splash},
    {"AboutFromMenu", Front::AboutFromMenu},
    {"UrlWindow", Front::UrlWindow},
    {"Alert", Front::Alert},
};

INSTANTIATE_TEST_SUITE_P(Windows, OwnWindows, ::testing::ValuesIn(kOwnWindows), ParamName());
INSTANTIATE_TEST_SUITE_P(Windows,
                         FrontWindows,
                         ::testing::Values(FrontCase{"MainWindow", Front::MainWindow},
                                           kOwnWindows[0],
                                           kOwnWindows[1],
                                           kOwnWindows[2],
                                           kOwnWindows[3]),
                         ParamName());

TEST_F(FrontWindows, DialogsBelongToThePanelWhileItShows) {
    EXPECT_EQ(platform::FloatingPanel(), nullptr);
    ui::MainWindow* window = Start();
    EXPECT_EQ(platform::FloatingPanel(), window);
    EXPECT_EQ(platform::DialogParent(), window);
    // An About window in front does not take the dialogs over.
    app_->ShowAbout();
    QApplication::setActiveWindow(ui::AboutWindow::Existing());
    EXPECT_EQ(platform::DialogParent(), window);
}

}  // namespace
}  // namespace velmora::uitest
