#include "UiTest.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>

namespace velmora::uitest {

void Drop(ui::MainWindow& window, const QStringList& paths, Qt::KeyboardModifiers modifiers) {
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(90, 90), Qt::CopyAction, &data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(&window, &enter);
    QDropEvent drop(QPointF(90, 90), Qt::CopyAction, &data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(&window, &drop);
}

QString HeldPicturePath() {
    const std::optional<metadata::FileRef> held = ui::MainWindow::Instance()->HeldPicture();
    if (!held) return {};
    return QFile::decodeName(QByteArray::fromStdString(held->Path().string()));
}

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
            // Stopped before the answer runs, since the answer may open another modal window whose
            // event loop would fire this timer again.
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
