// The alert that tells that the base address does not start with "http://".
#pragma once

#include <QDialog>
#include <QWidget>

class QLabel;
class QPushButton;

namespace velmora::ui {

// Draws the platform's information icon at its top-left corner.
class AlertIcon : public QWidget {
    Q_OBJECT
public:
    explicit AlertIcon(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class UrlAlert : public QDialog {
    Q_OBJECT
public:
    // The existing alert, or a new one attached to parent.
    static UrlAlert* Instance(QWidget* parent);
    // Shows the alert modally within parent and waits until it closes.
    static void Show(QWidget* parent);

    explicit UrlAlert(QWidget* parent);

    void CloseClicked();

    AlertIcon* noteIcon = nullptr;
    QLabel* messageLabel = nullptr;
    QPushButton* closeButton = nullptr;

public slots:
    // "close" is the only way out.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool opened_ = false;
};

}  // namespace velmora::ui
