// The window that asks for the base web address of the user's pictures.
#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::ui {

class UrlWindow : public QDialog {
    Q_OBJECT
public:
    // What "ok" gives: the address as typed, with a "/" added when it does
    // not end in one, and whether it begins with "http://" or "https://".
    struct Answer {
        QString address;
        bool acceptable = false;
    };

    // The existing URL window, or a new one attached to parent that shows
    // address.
    static UrlWindow* Instance(QWidget* parent, const QString& address);
    // Shows the window modally within parent, with address in its field,
    // and waits until it closes: the answer of its "ok", or none when a
    // quit ended the wait.
    static std::optional<Answer> Show(QWidget* parent, const QString& address);
    // True while the window is up.
    static bool IsOpen();

    UrlWindow(QWidget* parent, const QString& address);

    // "http://" or "https://" at the start, letter case ignored.
    static bool AcceptableAddress(const QString& address);

    void LoadAddress(const QString& address);
    void OkClicked();

    QLabel* promptLabel = nullptr;
    QLineEdit* addressField = nullptr;
    QPushButton* okButton = nullptr;

signals:
    void Answered(const velmora::ui::UrlWindow::Answer& answer);

public slots:
    // "ok" is the only way out: Escape and the close box do nothing.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool opened_ = false;
};

}  // namespace velmora::ui
