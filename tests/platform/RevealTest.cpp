// Showing a picture in the file manager, against a stand-in
// org.freedesktop.FileManager1 on a private session bus that this program
// starts before anything touches D-Bus, and the fallback without it.
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/linux/FileManagerReveal.h"
#include "platform/linux/LinuxPlatformServices.h"
#include "UrlCatcher.h"

using velmora::platform::RevealOutcome;
using velmora::platform::RevealWithFileManager;

namespace {

// The name the tests look for on the bus. It is also the name that FakeFileManager registers and
// the one written into the service file.
const QString kService = QStringLiteral("org.freedesktop.FileManager1");
QString g_activationLog;  // where the bus-started stand-in writes its calls
QString g_servicesDir;    // the bus's service folder

// Asks the bus whether the name has an owner at this moment. Asking does not start the service, so
// it can be polled in tests where the bus could start one.
bool ServiceRuns() { return QDBusConnection::sessionBus().interface()->isServiceRegistered(kService).value(); }

// Checks the condition first and then about every 20 to 40 ms, with Qt events handled in between.
// False means that the condition did not hold within 15 seconds.
bool WaitFor(const std::function<bool()>& condition) {
    QDeadlineTimer guard(15000);  // only against a hang
    while (!guard.hasExpired()) {
        if (condition()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return false;
}

QString ReadLog(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class RevealTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The space, apostrophe, accents and # are there to test the encoding. An unencoded #
        // would start a fragment and cut the file name short.
        const QString folder = dir_.filePath(QStringLiteral("Photos d'été"));
        ASSERT_TRUE(QDir().mkpath(folder));
        picture_ = folder + QStringLiteral("/IMG 0001 #1.jpg");
        QFile file(picture_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        log_ = dir_.filePath(QStringLiteral("calls.log"));
        ASSERT_TRUE(WaitFor([] { return !ServiceRuns(); }));
    }
    void TearDown() override {
        // Only tests that called StartFake have a process to end; the others leave the state at
        // NotRunning.
        if (fake_.state() != QProcess::NotRunning) {
            fake_.kill();
            fake_.waitForFinished(5000);
        }
        // The process being gone is not enough: the bus must also have noticed the lost connection
        // and released the name before the next test.
        WaitFor([] { return !ServiceRuns(); });
    }
    void StartFake(const QStringList& options) {
        fake_.start(QStringLiteral(VELMORA_FAKE_FILE_MANAGER), QStringList{QStringLiteral("--log"), log_} + options);
        ASSERT_TRUE(fake_.waitForStarted(5000));
        ASSERT_TRUE(WaitFor(ServiceRuns)) << "the stand-in file manager did not come up";
    }
    // The line FakeFileManager writes for one call, newline included. With the id
    // "sway-token-1f2e" it ends in " startup=sway-token-1f2e"; without an id nothing follows the
    // equals sign.
    QString ExpectedCall(const QString& startupId = {}) const {
        return QStringLiteral("ShowItems ") + QUrl::fromLocalFile(picture_).toString(QUrl::FullyEncoded) +
               QStringLiteral(" startup=") + startupId + QStringLiteral("\n");
    }

    QTemporaryDir dir_;
    QString picture_;
    QString log_;
    QProcess fake_;
};

TEST_F(RevealTest, TheFileManagerIsAskedToShowThePicture) {
    StartFake({});
    EXPECT_EQ(RevealWithFileManager(picture_), RevealOutcome::Shown);
    EXPECT_EQ(ReadLog(log_), ExpectedCall());
    // The URI is a proper file URI with the special characters encoded.
    EXPECT_TRUE(ExpectedCall().contains(QStringLiteral("file:///"))) << ExpectedCall().toStdString();
    // Checks the expected text itself, since comparing it with the log would not show an encoding
    // mistake made on both sides: a space has to be %20 and # has to be %23.
    EXPECT_TRUE(ExpectedCall().contains(QStringLiteral("IMG%200001%20%231.jpg"))) << ExpectedCall().toStdString();

    // The same through the services of the program.
    velmora::platform::LinuxPlatformServices services;
    EXPECT_EQ(services.RevealInFileManager(picture_), RevealOutcome::Shown);
    // The log is appended to and not cleared between the calls, so the second reveal makes it two
    // equal lines.
    EXPECT_EQ(ReadLog(log_), ExpectedCall() + ExpectedCall());
}

TEST_F(RevealTest, TheActivationTokenGoesWithTheCall) {
    // The file manager takes the focus with it (xdg-activation's token, or
    // an X11 startup id).
    StartFake({});
    for (const QString& token : {QStringLiteral("sway-token-1f2e"), QStringLiteral("velmora-42_TIME123456")}) {
        EXPECT_EQ(RevealWithFileManager(picture_, token), RevealOutcome::Shown);
    }
    // Comparing the whole log also proves the order of the two calls, and that neither token was
    // used twice or lost.
    EXPECT_EQ(ReadLog(log_),
              ExpectedCall(QStringLiteral("sway-token-1f2e")) + ExpectedCall(QStringLiteral("velmora-42_TIME123456")));
}

TEST_F(RevealTest, AFileManagerThatRefusesIsASecondSendFailure) {
    StartFake({QStringLiteral("--refuse")});
    EXPECT_EQ(RevealWithFileManager(picture_), RevealOutcome::SecondSendFailed);
    EXPECT_EQ(ReadLog(log_), ExpectedCall());
}

TEST_F(RevealTest, AFileManagerThatNeverAnswersIsGivenUpOn) {
    StartFake({QStringLiteral("--silent")});
    EXPECT_EQ(RevealWithFileManager(picture_, QString(), 300), RevealOutcome::SecondSendFailed);
    EXPECT_EQ(ReadLog(log_), ExpectedCall());
}

TEST_F(RevealTest, AFileManagerTheBusCanStartIsStarted) {
    QFile::remove(g_activationLog);
    ASSERT_FALSE(ServiceRuns());
    EXPECT_EQ(RevealWithFileManager(picture_), RevealOutcome::Shown);
    EXPECT_EQ(ReadLog(g_activationLog), ExpectedCall());
    // It ends by itself after that one call.
    EXPECT_TRUE(WaitFor([] { return !ServiceRuns(); }));
}

// True if the bus has a service file for the name, whether or not the program in it can run. A
// failed query counts as false.
bool Activatable() {
    QDBusMessage list = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("ListActivatableNames"));
    const QDBusReply<QStringList> names = QDBusConnection::sessionBus().call(list);
    return names.isValid() && names.value().contains(kService);
}

// Makes the bus read its service folder again after a test has changed it. Tests that depend on
// the new state then poll Activatable.
void ReloadBus() {
    QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                                      QStringLiteral("/org/freedesktop/DBus"),
                                                                      QStringLiteral("org.freedesktop.DBus"),
                                                                      QStringLiteral("ReloadConfig")));
}

TEST_F(RevealTest, WithoutAFileManagerTheFolderIsOpened) {
    // Neither running nor startable by the bus.
    QFile::remove(g_activationLog);
    const QString serviceFile = g_servicesDir + QStringLiteral("/org.freedesktop.FileManager1.service");
    // One level above the service folder, where the bus does not look for service files.
    const QString parked = g_servicesDir + QStringLiteral("/../parked.service");
    ASSERT_TRUE(QFile::rename(serviceFile, parked));
    ReloadBus();
    ASSERT_TRUE(WaitFor([] { return !Activatable(); }));

    velmora::testing::UrlCatcher catcher(QStringLiteral("file"));
    const RevealOutcome outcome = RevealWithFileManager(picture_);
    QFile::rename(parked, serviceFile);
    ReloadBus();

    EXPECT_EQ(outcome, RevealOutcome::Shown);
    // The folder is opened, not the picture, and exactly once.
    EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(picture_).absolutePath())});
    EXPECT_TRUE(ReadLog(g_activationLog).isEmpty());
}

TEST_F(RevealTest, AFileManagerTheBusCannotStartMeansTheFolderIsOpened) {
    // The bus knows the service, but its program does not start.
    const QString serviceFile = g_servicesDir + QStringLiteral("/org.freedesktop.FileManager1.service");
    const QString parked = g_servicesDir + QStringLiteral("/../parked.service");
    ASSERT_TRUE(QFile::rename(serviceFile, parked));
    {
        // The inner block closes the file, so its text is written out before the bus reloads.
        QFile broken(serviceFile);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("[D-BUS Service]\nName=org.freedesktop.FileManager1\nExec=/nonexistent/file-manager\n");
    }
    ReloadBus();
    ASSERT_TRUE(WaitFor(Activatable));

    velmora::testing::UrlCatcher catcher(QStringLiteral("file"));
    const RevealOutcome outcome = RevealWithFileManager(picture_);
    // The broken file has to go first: QFile::rename does not overwrite an existing file.
    QFile::remove(serviceFile);
    QFile::rename(parked, serviceFile);
    ReloadBus();

    EXPECT_EQ(outcome, RevealOutcome::Shown);
    EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(picture_).absolutePath())});
}

// The private bus: its configuration lets it start the stand-in (as a real
// desktop starts its file manager) once its service file is in place.
struct PrivateBus {
    QTemporaryDir dir;
    // Stays 0 until the fork has succeeded. The destructor must not signal 0, which would reach
    // the whole process group.
    pid_t pid = 0;

    // Writes the configuration and the service file, starts the daemon, then puts its address into
    // the environment. False at any step means the tests cannot run.
    bool Start() {
        if (!dir.isValid()) return false;
        const QString services = dir.filePath(QStringLiteral("services"));
        g_servicesDir = services;
        QDir().mkpath(services);
        g_activationLog = dir.filePath(QStringLiteral("activated.log"));
        const QString config = dir.filePath(QStringLiteral("bus.conf"));
        QFile conf(config);
        if (!conf.open(QIODevice::WriteOnly)) return false;
        conf.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                  "<servicedir>%2</servicedir>"
                                  "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                       .arg(dir.path(), services)
                       .toUtf8());
        conf.close();
        QFile service(services + QStringLiteral("/org.freedesktop.FileManager1.service"));
        if (!service.open(QIODevice::WriteOnly)) return false;
        service.write(QStringLiteral("[D-BUS Service]\nName=org.freedesktop.FileManager1\n"
                                     "Exec=%1 --once --log %2\n")
                          .arg(QStringLiteral(VELMORA_FAKE_FILE_MANAGER), g_activationLog)
                          .toUtf8());
        service.close();

        // dbus-daemon --nofork, as a child of this program, its address on
        // the pipe.
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) return false;
        // Built before the fork, so that the child only has to make plain system calls before it
        // becomes dbus-daemon.
        const std::string configArgument = "--config-file=" + config.toStdString();
        const pid_t child = ::fork();
        if (child < 0) return false;
        if (child == 0) {
            ::dup2(pipeEnds[1], 1);
            ::close(pipeEnds[0]);
            ::close(pipeEnds[1]);
            ::execlp("dbus-daemon",
                     "dbus-daemon",
                     "--nofork",
                     "--print-address=1",
                     configArgument.c_str(),
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Kept before anything else can fail, so that the destructor ends the daemon on every
        // later return. The parent then closes its writing end; otherwise a daemon that failed to
        // start would leave the read below waiting forever.
        pid = child;
        ::close(pipeEnds[1]);
        FILE* out = ::fdopen(pipeEnds[0], "r");
        char address[1024] = {};
        // Blocks until the daemon has printed its address line or has closed the pipe by ending.
        const bool read = out != nullptr && std::fgets(address, sizeof address, out) != nullptr;
        if (out != nullptr) std::fclose(out);
        if (!read) return false;
        std::string busAddress(address);
        while (!busAddress.empty() && (busAddress.back() == '\n' || busAddress.back() == '\r')) busAddress.pop_back();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
        return !busAddress.empty();
    }
    // Waiting after the signal reaps the child, and it makes sure the daemon is gone before dir
    // removes its files.
    ~PrivateBus() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

}  // namespace

// The bus is declared before the application, so it is destroyed after it and outlives its D-Bus
// connections.
int main(int argc, char** argv) {
    // Before the application object: nothing may reach the user's own bus.
    PrivateBus bus;
    if (!bus.Start()) {
        std::fprintf(stderr, "cannot start a private D-Bus session bus (dbus-daemon)\n");
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
