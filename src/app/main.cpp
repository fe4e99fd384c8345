// The desktop program's entry: the command line; then, while another
// program runs in this session, the hand-over of the files to it (or the
// request to come to the front) before any of the toolkit starts; else the
// file type set, the application object with its menu bar, the main
// window, then the event loop, at whose start the application's start-up
// handler runs.
#include <QByteArrayList>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTimer>

#include <velmora/Version.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/CommandLine.h"
#include "app/Front.h"
#include "platform/HandOver.h"
#include "platform/PlatformServices.h"
#include "platform/QuitSignals.h"
#include "platform/SingleInstance.h"
#include "ui/App.h"
#include "ui/MenuBar.h"
#include "ui/MainWindow.h"

namespace {

namespace handover = velmora::platform::handover;

// The program's icon: raw premultiplied pixels made at build time, used as
// they are (reading a picture file would load every image plugin).
QIcon ProgramIcon() {
    constexpr int kSide = 128;
    QFile raw(QStringLiteral(":/velmora/icons/velmora.argb32"));
    if (!raw.open(QIODevice::ReadOnly)) return {};
    const QByteArray pixels = raw.readAll();
    if (pixels.size() != qsizetype{kSide} * kSide * 4) return {};
    const QImage image(
        reinterpret_cast<const uchar*>(pixels.constData()), kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    return QIcon(QPixmap::fromImage(image.copy()));
}

// A start without files beside the running program: the panel comes to the
// front (once it shows: the start-up handler shows it in its time).
void RaisePanel(const velmora::ui::App& app) {
    QWidget* panel = velmora::ui::MainWindow::Instance();
    if (app.Quitting() || !panel->isVisible()) return;
    panel->setWindowState(panel->windowState() & ~Qt::WindowMinimized);
    panel->raise();
    panel->activateWindow();
}

// The arguments of the application object, kept for as long as it lives.
struct ToolkitArguments {
    explicit ToolkitArguments(std::vector<std::string> given) : strings(std::move(given)) {
        for (std::string& argument : strings) pointers.push_back(argument.data());
        pointers.push_back(nullptr);
        count = static_cast<int>(strings.size());
    }
    std::vector<std::string> strings;
    std::vector<char*> pointers;
    int count = 0;
};

}  // namespace

int main(int argc, char** argv) {
    using namespace velmora;

    const app::CommandLine line = app::ParseCommandLine(argc, argv);
    switch (line.action) {
    case app::CommandLine::Action::Help:
    case app::CommandLine::Action::Version:
        std::fputs(line.text.c_str(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    case app::CommandLine::Action::BadUsage: std::fputs(line.text.c_str(), stderr); return 2;
    case app::CommandLine::Action::Run: break;
    }
    const velmora::app::StartFiles files = velmora::app::FilesOfStart(line.files);

    // One program per user session: while one runs, a later start hands its
    // files over (or brings it to the front) and ends, before it loads
    // anything of the toolkit.
    const std::string socket = handover::DefaultSocketPath();
    std::string said;
    if (const auto status = velmora::app::HandToRunningProgram(files, socket, said)) {
        std::fputs(said.c_str(), stderr);
        return *status;
    }

    platform::PrepareProcess();

    ToolkitArguments toolkit(line.toolkitArguments);
    ui::App app(toolkit.count, toolkit.pointers.data());
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(version::ShortVersion));
    QGuiApplication::setDesktopFileName(QStringLiteral("velmora"));

    // Nobody listened a moment ago. Another start may have taken the
    // channel since (two starts at the same moment): then the files go to
    // it as soon as it listens (a start without files brings it to the
    // front).
    platform::SingleInstance instance(socket);
    const auto patience = std::chrono::steady_clock::now() + std::chrono::milliseconds(handover::kPatienceMs);
    while (!instance.Listen() && instance.AnotherProgramHoldsIt()) {
        if (std::chrono::steady_clock::now() >= patience) {
            std::fputs((files.refused + velmora::app::NotTakenMessage(0, files.paths.size())).c_str(), stderr);
            return 1;
        }
        if (const auto status = velmora::app::HandToRunningProgram(files, socket, said)) {
            std::fputs(said.c_str(), stderr);
            return *status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // it is still coming up
    }
    // (A channel that cannot be made at all leaves this program on its own.)
    QObject::connect(&instance, &platform::SingleInstance::filesArrived, &app, [&app](const QByteArrayList& paths) {
        if (paths.isEmpty()) RaisePanel(app);
        for (const QByteArray& path : paths) app.OpenDocument(std::filesystem::path(path.toStdString()));
    });
    // The names this program cannot open either; it opens the others.
    std::fputs(files.refused.c_str(), stderr);

    QGuiApplication::setWindowIcon(ProgramIcon());

    ui::MenuBar* menuBar = ui::MenuBar::Instance();
    app.BindMenuActions(*menuBar);
    ui::MainWindow::Instance();

    for (const std::string& file : files.paths) app.OpenDocument(std::filesystem::path(file));
    QTimer::singleShot(0, &app, [&app] { app.Open(); });
    const platform::QuitSignals quitSignals([&app] { app.QuitAtSystemRequest(); });
    int status = app.exec();
    // A start with a name that could not be opened ends with 1, as a start
    // that handed it over would.
    if (status == 0 && !files.refused.empty()) status = 1;
    // Qt 6.4's Wayland platform may hang for good while it takes its
    // connection down at the end (its event thread waits for a read that
    // never comes). Everything is stored and the clipboard handed over by
    // now, so a Wayland program ends here, without that teardown.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
