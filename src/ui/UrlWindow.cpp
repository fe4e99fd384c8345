#include "ui/UrlWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include "platform/PlatformServices.h"
#include "platform/WindowStacking.h"
#include "ui/FindWindow.h"
#include "ui/MenuBar.h"

namespace velmora::ui {

UrlWindow* UrlWindow::Instance(QWidget* parent, const QString& address) {
    if (UrlWindow* window = FindWindow<UrlWindow>()) return window;
    return new UrlWindow(parent, address);
}

std::optional<UrlWindow::Answer> UrlWindow::Show(QWidget* parent, const QString& address) {
    UrlWindow* window = Instance(parent, address);
    std::optional<Answer> answer;
    connect(window, &UrlWindow::Answered, window, [&answer](const Answer& given) { answer = given; });
    window->exec();
    return answer;
}

bool UrlWindow::IsOpen() {
    const UrlWindow* window = FindWindow<UrlWindow>();
    return window != nullptr && window->isVisible();
}

UrlWindow::UrlWindow(QWidget* parent, const QString& address) : QDialog(parent, Qt::Sheet) {
    setObjectName(QStringLiteral("UrlWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Untitled"));
    setFixedSize(311, 95);
    setSizeGripEnabled(false);

    promptLabel = new QLabel(QStringLiteral("Enter the base URL of your picture :"), this);
    promptLabel->setObjectName(QStringLiteral("promptLabel"));
    promptLabel->setGeometry(7, 8, 297, 20);
    QFont bold = font();
    bold.setPixelSize(10);
    bold.setBold(true);
    promptLabel->setFont(bold);
    promptLabel->setAlignment(Qt::AlignCenter);
    QPalette black = promptLabel->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    promptLabel->setPalette(black);

    addressField = new QLineEdit(this);
    addressField->setObjectName(QStringLiteral("addressField"));
    addressField->setGeometry(15, 33, 276, 22);
    addressField->setFrame(true);
    addressField->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    okButton = new QPushButton(QStringLiteral("ok"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setGeometry(214, 62, 80, 20);
    okButton->setAutoDefault(false);
    okButton->setDefault(false);
    LoadAddress(address);
    MenuBar::Instance()->ShareShortcuts(this);
    connect(okButton, &QPushButton::clicked, this, &UrlWindow::OkClicked);
}

bool UrlWindow::AcceptableAddress(const QString& address) {
    return address.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
           address.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
}

void UrlWindow::LoadAddress(const QString& address) { addressField->setText(address); }

void UrlWindow::OkClicked() {
    Answer answer{addressField->text(), AcceptableAddress(addressField->text())};
    if (!answer.address.endsWith(QLatin1Char('/'))) answer.address += QLatin1Char('/');
    emit Answered(answer);
    accept();
}

void UrlWindow::reject() {}

void UrlWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!opened_) {
        opened_ = true;
        // Brings the program itself to the front.
        platform::Platform().RunScript(platform::StoredScript::BringToFront, platform::ScriptTarget::ThisProgram);
    }
    // The program's front window is this one, in front of the panel too.
    platform::KeepInFrontOfPanel(this);
}

void UrlWindow::mousePressEvent(QMouseEvent* event) {
    platform::Platform().Beep();
    event->accept();
}

}  // namespace velmora::ui
