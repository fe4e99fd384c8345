// The window that asks for the base web address of the user's pictures.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::ui {

class UrlWindow : public QDialog {
    Q_OBJECT
public:
    // The existing URL window, or a new one attached to parent.
    static UrlWindow* Instance(QWidget* parent);
    // Shows the window modally within parent and waits until it closes.
    // True when it closed by its "ok"; false when a quit ended the wait.
    static bool Show(QWidget* parent);

    explicit UrlWindow(QWidget* parent);

    // "http://" or "https://" at the start, letter case ignored.
    static bool AcceptableAddress(const QString& address);

    void LoadAddress();
    void OkClicked();

    QLabel* promptLabel = nullptr;
    QLineEdit* addressField = nullptr;
    QPushButton* okButton = nullptr;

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
