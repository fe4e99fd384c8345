#include "UiTest.h"

#include <QPlainTextEdit>

namespace velmora::uitest {

QString UiTest::FieldCaption(const ui::MainWindow& window) {
    QString text = window.captionField->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return text;
}

void UiTest::AnswerModal(std::function<void(QWidget*)> answer) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(0);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer, tries] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible()) {
            poll->stop();
            poll->deleteLater();
            answer(modal);
        } else if (++*tries > 20000) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << "no modal window came up";
        }
    });
    poll->start();
}

}  // namespace velmora::uitest
