// The program's windows are found where Qt keeps them, among its top-level
// widgets (a sheet attached to the main window is one too), rather than in
// pointers of their own.
#pragma once

#include <QApplication>
#include <QWidget>

namespace velmora::ui {

// The window of class W, shown or hidden, or nullptr when there is none.
template <class W>
W* FindWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<W*>(widget)) return window;
    }
    return nullptr;
}

}  // namespace velmora::ui
