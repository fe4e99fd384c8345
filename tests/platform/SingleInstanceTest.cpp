// The single-instance hand-over: a later start gives its files to the
// running program; anything else arriving on the socket is ignored.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/SingleInstance.h"

using velmora::platform::SingleInstance;

namespace {

// Runs work on another thread (a later start, or a stranger) while this
// thread serves the socket; the deadline only guards against a hang.
void WhileServing(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::thread other([&] {
        work();
        done = true;
    });
    QDeadlineTimer guard(20000);
    while (!done && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    other.join();
    // Let queued deliveries run.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Sends raw bytes as a stranger would; returns what the server answered.
QByteArray SendRaw(const QString& socketPath, const QByteArray& bytes) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(2000)) return "<no connection>";
    socket.write(bytes);
    socket.waitForBytesWritten(2000);
    QByteArray answer;
    while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(4000))
        answer += socket.readAll();
    answer += socket.readAll();
    return answer;
}

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("instance"));
    }
    QTemporaryDir dir_;
    QString path_;
};

TEST_F(SingleInstanceTest, ALaterStartHandsItsFilesOver) {
    SingleInstance running(path_);
    ASSERT_TRUE(running.Listen());
    QSignalSpy arrived(&running, &SingleInstance::filesArrived);
    const QStringList files = {QStringLiteral("/home/u/Photos/été 2024/IMG 0001.JPG"),
                               QStringLiteral("/tmp/b.tif"), QStringLiteral("/x/line\nbreak.jpg")};
    bool handed = false;
    WhileServing([&] { handed = SingleInstance::HandOverToRunning(files, path_); });
    EXPECT_TRUE(handed);
    ASSERT_EQ(arrived.count(), 1);
    EXPECT_EQ(arrived.at(0).at(0).toStringList(), files);

    // And again: the program keeps listening.
    WhileServing([&] { handed = SingleInstance::HandOverToRunning({QStringLiteral("/c.jpg")}, path_); });
    EXPECT_TRUE(handed);
    ASSERT_EQ(arrived.count(), 2);
    EXPECT_EQ(arrived.at(1).at(0).toStringList(), QStringList{QStringLiteral("/c.jpg")});
}

TEST_F(SingleInstanceTest, WithoutARunningProgramNothingIsHandedOver) {
    EXPECT_FALSE(SingleInstance::HandOverToRunning({QStringLiteral("/a.jpg")}, path_));
    EXPECT_FALSE(SingleInstance::HandOverToRunning({QStringLiteral("/a.jpg")}, QString()));
}

TEST_F(SingleInstanceTest, NothingToHandOverIsNotAHandOver) {
    SingleInstance running(path_);
    ASSERT_TRUE(running.Listen());
    QSignalSpy arrived(&running, &SingleInstance::filesArrived);
    bool handed = true;
    WhileServing([&] { handed = SingleInstance::HandOverToRunning({}, path_); });
    EXPECT_FALSE(handed);
    // A relative path is refused before anything is sent.
    WhileServing([&] { handed = SingleInstance::HandOverToRunning({QStringLiteral("a.jpg")}, path_); });
    EXPECT_FALSE(handed);
    EXPECT_EQ(arrived.count(), 0);
}

TEST_F(SingleInstanceTest, StrangersMessagesAreIgnored) {
    SingleInstance running(path_);
    ASSERT_TRUE(running.Listen());
    QSignalSpy arrived(&running, &SingleInstance::filesArrived);
    const QByteArray header = "VELMORA-OPEN/1\n";
    const std::vector<std::pair<const char*, QByteArray>> messages = {
        {"garbage", QByteArray("GET / HTTP/1.0\r\n\r\n\0\0", 20)},
        {"another header", QByteArray("VELMORA-OPEN/2\n/a.jpg\0\0", 23)},
        {"a relative path", header + QByteArray("a.jpg\0\0", 7)},
        {"a command", header + QByteArray("rm -rf /\0\0", 10)},
        {"bad UTF-8", header + QByteArray("/a\xff\xfe.jpg\0\0", 10)},
        {"a path too long", header + "/" + QByteArray(5000, 'a') + QByteArray("\0\0", 2)},
        {"too many paths", [&] {
             QByteArray m = header;
             for (int i = 0; i < 1200; ++i) m += QByteArray("/f\0", 3);
             return m + QByteArray("\0", 1);
         }()},
        {"too large", header + QByteArray(300 * 1024, '/')},
    };
    for (const auto& [what, bytes] : messages) {
        QByteArray answer;
        WhileServing([&, &b = bytes] { answer = SendRaw(path_, b); });
        EXPECT_NE(answer, QByteArray("OK\n")) << what;
        EXPECT_EQ(arrived.count(), 0) << what;
    }
    // Afterwards a proper hand-over still works.
    bool handed = false;
    WhileServing([&] { handed = SingleInstance::HandOverToRunning({QStringLiteral("/ok.jpg")}, path_); });
    EXPECT_TRUE(handed);
    EXPECT_EQ(arrived.count(), 1);
}

TEST(SingleInstanceMessage, RoundTripsAndRefusesWhatBreaksTheRules) {
    const QStringList paths = {QStringLiteral("/a"), QStringLiteral("/b c/ü.jpg")};
    const QByteArray message = SingleInstance::EncodeMessage(paths);
    EXPECT_EQ(message, QByteArray("VELMORA-OPEN/1\n/a\0/b c/\xc3\xbc.jpg\0\0", 31));
    EXPECT_EQ(SingleInstance::DecodeMessage(message), paths);
    EXPECT_EQ(SingleInstance::DecodeMessage(QByteArray("VELMORA-OPEN/1\n\0", 16)), QStringList{});
    for (const QByteArray& bad : {QByteArray(), QByteArray("VELMORA-OPEN/1\n"),
                                  QByteArray("VELMORA-OPEN/1\n/a\0", 18),       // no end marker
                                  QByteArray("VELMORA-OPEN/1\n/a\0\0/b\0\0", 23),  // after the end
                                  QByteArray("velmora-open/1\n/a\0\0", 19)}) {
        EXPECT_FALSE(SingleInstance::DecodeMessage(bad).has_value()) << bad.toStdString();
    }
}

TEST_F(SingleInstanceTest, OnlyOneProgramListensAndALeftOverSocketIsReplaced) {
    {
        SingleInstance first(path_);
        ASSERT_TRUE(first.Listen());
        SingleInstance second(path_);
        EXPECT_FALSE(second.Listen());
        EXPECT_TRUE(first.IsListening());
    }
    // A socket file left by a program that ended without closing it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path_);
    ASSERT_LT(static_cast<std::size_t>(name.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(path_));

    SingleInstance again(path_);
    EXPECT_TRUE(again.Listen());
}

TEST_F(SingleInstanceTest, TheSocketIsTheUsersOnly) {
    SingleInstance running(path_);
    ASSERT_TRUE(running.Listen());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path_).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 077, 0u) << std::oct << info.st_mode;
}

TEST(SingleInstancePath, LiesInAFolderOnlyTheUserMayEnter) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");

    ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    EXPECT_EQ(velmora::platform::DefaultInstanceSocketPath(), runtime.path() + QStringLiteral("/velmora-instance"));

    // A runtime folder that others may enter is not used.
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadOther | QFile::ExeOther);
    const QString fallback = velmora::platform::DefaultInstanceSocketPath();
    EXPECT_FALSE(fallback.startsWith(runtime.path()));
    ASSERT_FALSE(fallback.isEmpty());
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(fallback).absolutePath()).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, ::getuid());
    EXPECT_EQ(info.st_mode & 077, 0u);

    if (wasSet) qputenv("XDG_RUNTIME_DIR", saved);
    else qunsetenv("XDG_RUNTIME_DIR");
}

// A connection as a stranger makes it, with the system's calls only; -1 when
// the socket does not let it in (at once: the socket does not wait).
int RawConnect(const QString& socketPath, bool blocking = true) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    if (!blocking) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(socketPath);
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True when the other end has closed the connection (nothing more to read).
bool ClosedByServer(int fd) {
    pollfd watched{fd, POLLIN, 0};
    if (::poll(&watched, 1, 0) <= 0) return false;
    char byte = 0;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

void Serve(int rounds) {
    for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST_F(SingleInstanceTest, AnotherListensOnlyWhileAProgramListens) {
    EXPECT_FALSE(SingleInstance::AnotherListens(path_));
    EXPECT_FALSE(SingleInstance::AnotherListens(QString()));
    {
        SingleInstance running(path_);
        ASSERT_TRUE(running.Listen());
        EXPECT_TRUE(SingleInstance::AnotherListens(path_));
        Serve(5);
    }
    // The program that ended took its socket file with it.
    EXPECT_FALSE(QFile::exists(path_));
    EXPECT_FALSE(SingleInstance::AnotherListens(path_));
    // A place that no socket address can hold is refused on both sides.
    const QString tooLong = dir_.filePath(QString(200, QLatin1Char('s')));
    SingleInstance nowhere(tooLong);
    EXPECT_FALSE(nowhere.Listen());
    EXPECT_FALSE(SingleInstance::HandOverToRunning({QStringLiteral("/a.jpg")}, tooLong));
}

// A running program whose queue of connections is full, because it is busy
// and has not taken them yet, still runs: a later start must not take its
// place (nor remove its socket), and the program gets later hand-overs.
TEST_F(SingleInstanceTest, ABusyProgramKeepsItsChannel) {
    SingleInstance running(path_);
    ASSERT_TRUE(running.Listen());
    QSignalSpy arrived(&running, &SingleInstance::filesArrived);
    std::vector<int> queued;
    for (int i = 0; i < 200; ++i) {
        const int fd = RawConnect(path_, false);
        if (fd < 0) break;
        queued.push_back(fd);
    }
    ASSERT_LT(queued.size(), 200u) << "the queue never filled";

    SingleInstance later(path_);
    EXPECT_FALSE(later.Listen());
    EXPECT_FALSE(SingleInstance::HandOverToRunning({QStringLiteral("/while-busy.jpg")}, path_));
    for (const int fd : queued) ::close(fd);
    Serve(10);

    bool handed = false;
    WhileServing([&] { handed = SingleInstance::HandOverToRunning({QStringLiteral("/after.jpg")}, path_); });
    EXPECT_TRUE(handed);
    ASSERT_EQ(arrived.count(), 1);
    EXPECT_EQ(arrived.at(0).at(0).toStringList(), QStringList{QStringLiteral("/after.jpg")});
}

// At most kMaxClients connections are served at a time; one that does not
// send its whole message in time is dropped, which frees its place.
TEST_F(SingleInstanceTest, DawdlersAreDroppedAndTheirNumberIsBounded) {
    SingleInstance running(path_);
    ASSERT_TRUE(running.Listen());
    QSignalSpy arrived(&running, &SingleInstance::filesArrived);
    std::vector<int> dawdlers;
    for (int i = 0; i < SingleInstance::kMaxClients; ++i) {
        const int fd = RawConnect(path_);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::send(fd, "VELMORA-OPEN/1\n/half", 20, MSG_NOSIGNAL), 20);
        dawdlers.push_back(fd);
    }
    Serve(10);
    for (const int fd : dawdlers) EXPECT_FALSE(ClosedByServer(fd)) << "dropped before its time";

    // One more is turned away at once, hand-over or not.
    const int extra = RawConnect(path_);
    ASSERT_GE(extra, 0);
    QDeadlineTimer guard(2000);
    while (!ClosedByServer(extra) && !guard.hasExpired()) Serve(1);
    EXPECT_TRUE(ClosedByServer(extra));
    ::close(extra);
    bool handed = true;
    WhileServing([&] { handed = SingleInstance::HandOverToRunning({QStringLiteral("/crowded.jpg")}, path_); });
    EXPECT_FALSE(handed);

    // The dawdlers' time runs out.
    guard.setRemainingTime(20000);
    std::set<int> open(dawdlers.begin(), dawdlers.end());
    while (!open.empty() && !guard.hasExpired()) {
        Serve(5);
        for (auto it = open.begin(); it != open.end();) it = ClosedByServer(*it) ? open.erase(it) : std::next(it);
    }
    EXPECT_TRUE(open.empty()) << open.size() << " dawdlers still connected";
    for (const int fd : dawdlers) ::close(fd);

    WhileServing([&] { handed = SingleInstance::HandOverToRunning({QStringLiteral("/room.jpg")}, path_); });
    EXPECT_TRUE(handed);
    ASSERT_EQ(arrived.count(), 1);
    EXPECT_EQ(arrived.at(0).at(0).toStringList(), QStringList{QStringLiteral("/room.jpg")});
}

// A program that ends removes its socket file only while it is its own.
TEST_F(SingleInstanceTest, AnEndingProgramLeavesAnotherProgramsSocketAlone) {
    auto first = std::make_unique<SingleInstance>(path_);
    ASSERT_TRUE(first->Listen());
    // Its file removed by hand, and a new program listening there.
    ASSERT_TRUE(QFile::remove(path_));
    SingleInstance second(path_);
    ASSERT_TRUE(second.Listen());
    first.reset();
    EXPECT_TRUE(QFile::exists(path_));
    QSignalSpy arrived(&second, &SingleInstance::filesArrived);
    bool handed = false;
    WhileServing([&] { handed = SingleInstance::HandOverToRunning({QStringLiteral("/second.jpg")}, path_); });
    EXPECT_TRUE(handed);
    EXPECT_EQ(arrived.count(), 1);
}

#if defined(__linux__)
// The socket descriptors of the hand-over.
std::set<int> SocketDescriptors() {
    std::set<int> sockets;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& entry : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFile::symLinkTarget(fds.filePath(entry)).contains(QStringLiteral("socket:"))) sockets.insert(entry.toInt());
    }
    return sockets;
}

// The programs that the running program starts (scripts, the clipboard
// keeper) do not inherit the listening socket nor its clients.
TEST_F(SingleInstanceTest, StartedProgramsInheritNoSocket) {
    const std::set<int> before = SocketDescriptors();
    SingleInstance running(path_);
    ASSERT_TRUE(running.Listen());
    const int client = RawConnect(path_);
    ASSERT_GE(client, 0);
    Serve(10);
    int checked = 0;
    for (const int fd : SocketDescriptors()) {
        if (before.count(fd) != 0 || fd == client) continue;
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "descriptor " << fd;
        ++checked;
    }
    EXPECT_EQ(checked, 2);  // the listening socket and the accepted client
    ::close(client);
}
#endif

}  // namespace
