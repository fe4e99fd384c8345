// Nothing of the platform layer, the settings or the single-instance channel
// contacts the D-Bus session bus until a reveal needs it: the bus address
// points at a listener of this test that counts who connects.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/HandOver.h"
#include "platform/PlatformServices.h"
#include "platform/SingleInstance.h"
#include "UrlCatcher.h"

namespace {

// The stand-in bus: a thread that accepts every connection, counts it and
// closes it at once, so that a connecting program fails quickly instead of
// waiting for an answer.
std::atomic<int> g_connections{0};

void ServeBus(int listener) {
    for (;;) {
        const int client = ::accept(listener, nullptr, nullptr);
        if (client < 0) return;  // the listener was closed
        ++g_connections;
        ::close(client);
    }
}

int ListenAt(const std::string& path) {
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (listener < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return -1;
    if (::listen(listener, 16) != 0) return -1;
    return listener;
}

void CountConnections() {
    // Let the serving thread see what is already queued.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
}

TEST(NoBusAtStart, OnlyTheRevealContactsTheBus) {
    namespace platform = velmora::platform;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // What a start of the program does with the platform layer.
    platform::PlatformServices& services = platform::Platform();
    services.CommandKeyDown();
    services.SetClipboardText(QStringLiteral("caption"));
    services.ClipboardText();
    platform::SingleInstance instance(QFile::encodeName(dir.filePath(QStringLiteral("instance"))).toStdString());
    EXPECT_EQ(platform::handover::HandOver({"/a.jpg"}, instance.SocketPath()).outcome,
              platform::handover::Outcome::Nobody);
    EXPECT_TRUE(instance.Listen());
    services.KeepClipboardAfterExit();
    CountConnections();
    EXPECT_EQ(g_connections, 0);

    // The reveal does contact it, and falls back to the folder when the bus
    // is not there.
    velmora::testing::UrlCatcher catcher(QStringLiteral("file"));
    EXPECT_EQ(services.RevealInFileManager(dir.filePath(QStringLiteral("a.jpg"))), platform::RevealOutcome::Shown);
    EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
    CountConnections();
    EXPECT_GE(g_connections, 1);
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir busDir;
    if (!busDir.isValid()) return 1;
    const QString busPath = busDir.filePath(QStringLiteral("bus"));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + busPath.toStdString()).c_str(), 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int listener = ListenAt(busPath.toStdString());
    if (listener < 0) {
        std::fprintf(stderr, "cannot listen on %s\n", qPrintable(busPath));
        return 1;
    }
    std::thread bus(ServeBus, listener);
    bus.detach();  // ends with the program
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
