// The widget tests' entry: a temporary settings folder and home, Qt's
// offscreen platform, and the program's application object.
#include <QByteArray>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

#include "ui/App.h"
#include "ui/MenuBar.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) listing = true;
    }
    if (listing || ::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

    QTemporaryDir home;
    if (!home.isValid()) return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/runtime")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    velmora::ui::App app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    // As the program's entry does: the menu bar, its bindings by item name.
    app.BindMenuActions(*velmora::ui::MenuBar::Instance());
    return RUN_ALL_TESTS();
}
