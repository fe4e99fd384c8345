// The program's style: the platform's own, except that the few standard
// icons that widgets ask for when they are made (the menu bar's overflow
// arrow) are read only when they are first drawn. Reading an icon file
// loads every image plugin of the toolkit, which a start of the program
// should not wait for.
#pragma once

#include <QProxyStyle>

namespace velmora::ui {

class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    AppStyle();

    QIcon standardIcon(StandardPixmap standardIcon,
                       const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace velmora::ui
