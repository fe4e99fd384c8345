// The dialogs, the clipboard and the services object of the real platform
// layer, on real widgets.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

#include "FakePlatform.h"
#include "UrlCatcher.h"
#include "platform/PlatformServices.h"
#include "platform/linux/LinuxPlatformServices.h"

using velmora::platform::LinuxPlatformServices;

namespace {

// Exercises the real Linux services on live widgets, with SeenBox as the record of one message
// box. The dialog calls block until the box is closed, so AnswerNextBox has to be called first:
// its timer fires inside the dialog's own event loop, fills the SeenBox and closes the box. The
// test checks the record once the service call has returned. The last test swaps the global
// services object and puts the real one back.
struct SeenBox {
    bool shown = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QString informative;
    QStringList buttons;
    QWindow* belongsTo = nullptr;  // the transient parent
    Qt::TextFormat format = Qt::AutoText;
};

// Once the dialog is up, notes what it shows and presses the button whose
// text is pressText (or the escape button when pressText is empty).
void AnswerNextBox(SeenBox& seen, const QString& pressText) {
    // The lambda keeps a reference to seen, which must therefore outlive the dialog, but its own
    // copy of pressText.
    QTimer* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen, pressText] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // No box is up yet, or the modal widget is something else; the next tick looks again.
        if (box == nullptr) return;
        // Stopped before the button is pressed, so that one call answers one box. The timer is
        // deleted later because this lambda is still running as its slot.
        poll->stop();
        poll->deleteLater();
        seen.shown = true;
        seen.icon = box->icon();
        seen.text = box->text();
        seen.informative = box->informativeText();
        seen.belongsTo = box->windowHandle() != nullptr ? box->windowHandle()->transientParent() : nullptr;
        seen.format = box->textFormat();
        QAbstractButton* press = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            // The loop goes on after a match so that seen.buttons lists every button.
            seen.buttons << button->text();
            if (button->text() == pressText) press = button;
        }
        if (press != nullptr)
            press->click();
        else
            box->reject();
    });
    poll->start();
}

TEST(Dialogs, AMessageHasItsTextAndOneOkButton) {
    LinuxPlatformServices services;
    SeenBox seen;
    // Button texts are compared as they are, including the & that marks the shortcut letter; the
    // check below removes it first.
    AnswerNextBox(seen, QStringLiteral("&OK"));
    services.ShowMessage(QStringLiteral("Problem to show file on finder"));
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_EQ(seen.text, QStringLiteral("Problem to show file on finder"));
    ASSERT_EQ(seen.buttons.size(), 1);
    EXPECT_EQ(seen.buttons[0].remove(QLatin1Char('&')), QStringLiteral("OK"));
}

struct UpdateAnswer {
    const char* press;
    bool expected;
};

TEST(Dialogs, TheUpdateOfferIsACautionWithUpdateAndNo) {
    // The empty text matches no button, so the box is rejected as by Escape, and that must count
    // as No: false.
    for (const UpdateAnswer& answer :
         {UpdateAnswer{"Update", true}, UpdateAnswer{"No", false}, UpdateAnswer{"", false}}) {
        LinuxPlatformServices services;
        SeenBox seen;
        AnswerNextBox(seen, QString::fromLatin1(answer.press));
        const bool result = services.AskToUpdate(QStringLiteral("A new version is available (v.2.0.0)"),
                                                 QStringLiteral("or cancel by clicking 'No'"));
        // Without a box the remaining fields would hold only their defaults, so this stops the
        // test first.
        ASSERT_TRUE(seen.shown) << answer.press;
        EXPECT_EQ(result, answer.expected) << answer.press;
        EXPECT_EQ(seen.icon, QMessageBox::Warning);
        EXPECT_EQ(seen.text, QStringLiteral("A new version is available (v.2.0.0)"));
        EXPECT_EQ(seen.informative, QStringLiteral("or cancel by clicking 'No'"));
        EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("Update"), QStringLiteral("No")}));
    }
}

// The program's floating panel is kept above every window: the dialogs
// belong to it, so that they show in front of it, and show their texts as
// they are (the offered version comes from the network).
TEST(Dialogs, BelongToTheFloatingPanelAndShowPlainText) {
    // The panel must be shown before the dialogs: a widget has no window handle to compare with
    // until its native window exists. The services are not told of it and have to find it
    // themselves.
    QWidget panel(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    panel.show();
    LinuxPlatformServices services;
    // Unclosed tags that automatic format detection could take for rich text. Both the format and
    // the unchanged text are checked.
    const QString markup = QStringLiteral("<h1><b>BIG<i>x");
    const std::function<void()> dialogs[] = {
        [&] { services.ShowMessage(markup); },
        [&] { services.AskToUpdate(markup, QStringLiteral("or cancel by clicking 'No'")); },
    };
    for (const auto& show : dialogs) {
        SeenBox seen;
        AnswerNextBox(seen, QString());
        show();
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.belongsTo, panel.windowHandle());
        EXPECT_EQ(seen.format, Qt::PlainText);
        EXPECT_EQ(seen.text, markup);
    }
}

TEST(Services, OpenUrlGoesToTheDesktop) {
    velmora::testing::UrlCatcher catcher(QStringLiteral("http"));
    LinuxPlatformServices services;
    services.OpenUrl(QUrl(QStringLiteral("http://velmora.example/velmora")));
    // Comparing the whole list also shows that the address was opened exactly once.
    EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("http://velmora.example/velmora"))});
}

TEST(Services, TheClipboardHoldsTheText) {
    LinuxPlatformServices services;
    const QString caption = QStringLiteral("[b]Nom de l'image: [/b]a.jpg\r[b]Appareil: [/b]Canon");
    services.SetClipboardText(caption);
    EXPECT_EQ(services.ClipboardText(), caption);
    // Read through Qt as well, so that a setter and getter sharing a store of their own would not
    // pass. The \r in the caption must come back unchanged.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), caption);
    // Offscreen there is nothing to hand over; it must not stop or fail.
    services.KeepClipboardAfterExit();
    EXPECT_EQ(services.ClipboardText(), caption);
}

TEST(Services, TheCommandKeyIsReadAsControl) {
    LinuxPlatformServices services;
    // Compared with the live keyboard state, so the test holds whether or not Control is down
    // while it runs.
    EXPECT_EQ(services.CommandKeyDown(), QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier));
}

TEST(Services, ATestMaySetItsOwnServicesAndGiveThemBack) {
    // The log is a reference, so it shows the calls made after this line.
    const velmora::testing::PlatformLog& log = velmora::testing::UseFakePlatform();
    velmora::platform::Platform().Beep();
    velmora::platform::Platform().ShowMessage(QStringLiteral("m"));
    EXPECT_EQ(log.beeps, 1);
    EXPECT_EQ(log.messages, QStringList{QStringLiteral("m")});
    // A null pointer brings the real services back, so later tests do not get the fake.
    velmora::platform::SetPlatform(nullptr);
    EXPECT_NE(dynamic_cast<LinuxPlatformServices*>(&velmora::platform::Platform()), nullptr);
    // Two calls must give the same object, not a new one each time.
    EXPECT_EQ(&velmora::platform::Platform(), &velmora::platform::Platform());
}

}  // namespace
