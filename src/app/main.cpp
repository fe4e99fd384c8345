// The desktop program's entry: the file type set, the application object
// with its menu bar, the main window, then the event loop, at whose start
// the application's start-up handler runs.
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QStringList>
#include <QTimer>

#include <velmora/Version.h>

#include "platform/PlatformServices.h"
#include "platform/QuitSignals.h"
#include "platform/SingleInstance.h"
#include "ui/App.h"
#include "ui/FileTypes.h"
#include "ui/MenuBar1.h"
#include "ui/Window1.h"

namespace {

// Files named on the command line, as absolute paths: they take the route
// of files handed over by the desktop.
QStringList HandedOverFiles(const QStringList& arguments) {
    QStringList files;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument.isEmpty()) continue;
        files << QFileInfo(argument).absoluteFilePath();
    }
    return files;
}

// The program's icon: raw premultiplied pixels made at build time, used as
// they are (reading a picture file would load every image plugin).
QIcon ProgramIcon() {
    constexpr int kSide = 128;
    QFile raw(QStringLiteral(":/velmora/icons/velmora.argb32"));
    if (!raw.open(QIODevice::ReadOnly)) return {};
    const QByteArray pixels = raw.readAll();
    if (pixels.size() != qsizetype{kSide} * kSide * 4) return {};
    const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), kSide, kSide,
                       QImage::Format_ARGB32_Premultiplied);
    return QIcon(QPixmap::fromImage(image.copy()));
}

}  // namespace

int main(int argc, char** argv) {
    using namespace velmora;

    platform::PrepareProcess();
    ui::FileTypes::Setup();

    ui::App app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(version::ShortVersion));
    QGuiApplication::setDesktopFileName(QStringLiteral("velmora"));

    const QStringList files = HandedOverFiles(QCoreApplication::arguments());

    // One program per user session: a later start hands its files over.
    platform::SingleInstance instance;
    if (platform::SingleInstance::HandOverToRunning(files, instance.SocketPath())) return 0;
    if (!instance.Listen() && platform::SingleInstance::AnotherListens(instance.SocketPath())) {
        // A start without files while the program runs: the running one
        // stays the only one.
        return 0;
    }
    QObject::connect(&instance, &platform::SingleInstance::filesArrived, &app, [&app](const QStringList& paths) {
        for (const QString& path : paths) app.OpenDocument(path);
    });

    QGuiApplication::setWindowIcon(ProgramIcon());

    ui::MenuBar1* menuBar = ui::MenuBar1::Instance();
    app.BindMenuActions(*menuBar);
    ui::Window1::Instance();

    for (const QString& file : files) app.OpenDocument(file);
    QTimer::singleShot(0, &app, [&app] { app.Open(); });
    const platform::QuitSignals quitSignals([&app] { app.QuitProgram(); });
    return app.exec();
}
