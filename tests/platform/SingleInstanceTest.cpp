// The single-instance hand-over: a later start gives its files to the
// running program, waiting its turn while that program is busy; anything
// else arriving on the socket is ignored.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "ScopedEnvironment.h"
#include "platform/HandOver.h"
#include "platform/SingleInstance.h"

using velmora::platform::SingleInstance;
namespace handover = velmora::platform::handover;
using handover::Outcome;

namespace {

// Runs work on another thread (a later start, or a stranger) while this
// thread serves the socket; the deadline only guards against a hang.
void WhileServing(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::thread other([&] {
        work();
        done = true;
    });
    QDeadlineTimer guard(30000);
    while (!done && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    other.join();
    // Let queued deliveries run.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void Serve(int rounds) {
    for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Serves until check holds; false when it still does not after a generous
// while.
bool ServeUntil(const std::function<bool()>& check) {
    QDeadlineTimer guard(20000);
    while (!check()) {
        if (guard.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }

QByteArrayList Bytes(const std::vector<std::string>& paths) {
    QByteArrayList list;
    for (const std::string& path : paths) list << QByteArray::fromStdString(path);
    return list;
}

// Sends raw bytes as a stranger would; returns what the server answered.
QByteArray SendRaw(const QString& socketPath, const QByteArray& bytes) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(2000)) return "<no connection>";
    socket.write(bytes);
    socket.waitForBytesWritten(2000);
    QByteArray answer;
    while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(4000)) answer += socket.readAll();
    answer += socket.readAll();
    return answer;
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

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("instance"));
        native_ = Native(path_);
    }
    Outcome HandOver(const std::vector<std::string>& files, int patienceMs = handover::kPatienceMs) const {
        return handover::HandOver(files, native_, patienceMs).outcome;
    }
    QTemporaryDir dir_;
    QString path_;
    std::string native_;
};

TEST_F(SingleInstanceTest, ALaterStartHandsItsFilesOverByteForByte) {
    SingleInstance running(native_);
    ASSERT_TRUE(running.Listen());
    QSignalSpy arrived(&running, &SingleInstance::filesArrived);
    // A name that is not UTF-8 arrives as the bytes it is, not as U+FFFD.
    const std::vector<std::string> files = {
        "/home/u/Photos/\xc3\xa9t\xc3\xa9 2024/IMG 0001.JPG", "/tmp/bad\xff\xfe.jpg", "/x/line\nbreak.jpg"};
    Outcome outcome = Outcome::Nobody;
    WhileServing([&] { outcome = HandOver(files); });
    EXPECT_EQ(outcome, Outcome::Handed);
    ASSERT_EQ(arrived.count(), 1);
    EXPECT_EQ(arrived.at(0).at(0).value<QByteArrayList>(), Bytes(files));

    // And again: the program keeps listening.
    WhileServing([&] { outcome = HandOver({"/c.jpg"}); });
    EXPECT_EQ(outcome, Outcome::Handed);
    ASSERT_EQ(arrived.count(), 2);
    EXPECT_EQ(arrived.at(1).at(0).value<QByteArrayList>(), QByteArrayList{"/c.jpg"});
}

TEST_F(SingleInstanceTest, WithoutARunningProgramNobodyTakesThem) {
    EXPECT_EQ(HandOver({"/a.jpg"}), Outcome::Nobody);
    EXPECT_EQ(handover::HandOver({"/a.jpg"}, std::string()).outcome, Outcome::Nobody);
    // A place that no socket address can hold is refused on both sides.
    const QString tooLong = dir_.filePath(QString(200, QLatin1Char('s')));
    SingleInstance nowhere(Native(tooLong));
    EXPECT_FALSE(nowhere.Listen());
    EXPECT_FALSE(nowhere.AnotherProgramHoldsIt());
    EXPECT_EQ(handover::HandOver({"/a.jpg"}, Native(tooLong)).outcome, Outcome::Nobody);
}

// The socket's own path is bytes too: a folder whose name is not UTF-8
// (a temporary or home folder, say) is used as it is.
TEST_F(SingleInstanceTest, ASocketPathThatIsNotUtf8IsUsedAsItIs) {
    const std::string path = Native(dir_.path()) + "/\xff\xfe-instance";
    SingleInstance running(path);
    ASSERT_TRUE(running.Listen());
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    QSignalSpy arrived(&running, &SingleInstance::filesArrived);
    Outcome outcome = Outcome::Nobody;
    WhileServing([&] { outcome = handover::HandOver({"/a.jpg"}, path).outcome; });
    EXPECT_EQ(outcome, Outcome::Handed);
    EXPECT_EQ(arrived.count(), 1);
}

TEST_F(SingleInstanceTest, NothingTheProgramWouldRefuseIsSent) {
    SingleInstance running(native_);
    ASSERT_TRUE(running.Listen());
    QSignalSpy arrived(&running, &SingleInstance::filesArrived);
    Outcome outcome = Outcome::Handed;
    WhileServing([&] { outcome = HandOver({"/ok.jpg", "relative.jpg"}); });
    EXPECT_EQ(outcome, Outcome::NotTaken);
    EXPECT_EQ(arrived.count(), 0);
}

// A start without files asks the running program to come to the front: a
// hand-over of no files.
TEST_F(SingleInstanceTest, AStartWithoutFilesReachesTheRunningProgram) {
    EXPECT_EQ(HandOver({}), Outcome::Nobody);
    SingleInstance running(native_);
    ASSERT_TRUE(running.Listen());
    QSignalSpy arrived(&running, &SingleInstance::filesArrived);
    Outcome outcome = Outcome::Nobody;
    WhileServing([&] { outcome = HandOver({}); });
    EXPECT_EQ(outcome, Outcome::Handed);
    ASSERT_EQ(arrived.count(), 1);
    EXPECT_TRUE(arrived.at(0).at(0).value<QByteArrayList>().isEmpty());
}

TEST_F(SingleInstanceTest, StrangersMessagesAreIgnored) {
    SingleInstance running(native_);
    ASSERT_TRUE(running.Listen());
    QSignalSpy arrived(&running, &SingleInstance::filesArrived);
    const QByteArray header = "VELMORA-OPEN/2\n";
    const std::vector<std::pair<const char*, QByteArray>> messages = {
        {"garbage", QByteArray("GET / HTTP/1.0\r\n\r\n\0\0", 20)},
        {"another header", QByteArray("VELMORA-OPEN/1\n/a.jpg\0\0", 23)},
        {"a relative path", header + QByteArray("a.jpg\0\0", 7)},
        {"a command", header + QByteArray("rm -rf /\0\0", 10)},
        {"a path too long", header + "/" + QByteArray(5000, 'a') + QByteArray("\0\0", 2)},
        {"too many paths",
         [&] {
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
    Outcome outcome = Outcome::Nobody;
    WhileServing([&] { outcome = HandOver({"/ok.jpg"}); });
    EXPECT_EQ(outcome, Outcome::Handed);
    EXPECT_EQ(arrived.count(), 1);
}

TEST(HandOverMessage, RoundTripsAndRefusesWhatBreaksTheRules) {
    const std::vector<std::string> paths = {"/a", "/b c/\xc3\xbc.jpg", "/not \xff utf-8"};
    const std::string message = handover::EncodeMessage(paths);
    EXPECT_EQ(message, std::string("VELMORA-OPEN/2\n/a\0/b c/\xc3\xbc.jpg\0/not \xff utf-8\0\0", 44));
    EXPECT_TRUE(handover::Complete(message));
    EXPECT_EQ(handover::DecodeMessage(message), paths);
    EXPECT_EQ(handover::DecodeMessage(std::string("VELMORA-OPEN/2\n\0", 16)), std::vector<std::string>{});
    for (const std::string& bad : {std::string(),
                                   std::string("VELMORA-OPEN/2\n"),
                                   std::string("VELMORA-OPEN/2\n/a\0", 18),          // no end marker
                                   std::string("VELMORA-OPEN/2\n/a\0\0/b\0\0", 23),  // after the end
                                   std::string("VELMORA-OPEN/2\nb\0\0", 19),         // relative
                                   std::string("velmora-open/2\n/a\0\0", 19)}) {
        EXPECT_FALSE(handover::DecodeMessage(bad).has_value()) << bad;
    }
}

// More files than one message holds go in several, each within the rules,
// in their order.
TEST(HandOverMessage, ManyFilesGoInSeveralMessages) {
    std::vector<std::string> paths;
    for (int i = 0; i < 2500; ++i) paths.push_back("/pictures/" + std::to_string(i) + ".jpg");
    for (int i = 0; i < 100; ++i) paths.push_back("/" + std::string(4000, static_cast<char>('a' + i % 26)));
    const auto messages = handover::Messages(paths);
    ASSERT_TRUE(messages.has_value());
    EXPECT_GE(messages->size(), 4u);
    std::vector<std::string> decoded;
    for (const std::string& message : *messages) {
        EXPECT_LE(message.size(), handover::kMaxMessageBytes);
        const auto part = handover::DecodeMessage(message);
        ASSERT_TRUE(part.has_value());
        decoded.insert(decoded.end(), part->begin(), part->end());
    }
    EXPECT_EQ(decoded, paths);
    EXPECT_FALSE(handover::Messages({"/a", ""}).has_value());
}

TEST_F(SingleInstanceTest, OnlyOneProgramListensAndALeftOverSocketIsReplaced) {
    {
        SingleInstance first(native_);
        ASSERT_TRUE(first.Listen());
        EXPECT_FALSE(first.AnotherProgramHoldsIt());
        SingleInstance second(native_);
        EXPECT_FALSE(second.Listen());
        EXPECT_TRUE(second.AnotherProgramHoldsIt());
        EXPECT_TRUE(first.IsListening());
    }
    // A socket file left by a program that ended without closing it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(native_.size(), sizeof(address.sun_path));
    std::memcpy(address.sun_path, native_.data(), native_.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(path_));
    EXPECT_EQ(HandOver({"/a.jpg"}), Outcome::Nobody);

    SingleInstance again(native_);
    EXPECT_TRUE(again.Listen());
}

// Two programs starting at the same moment: the one that holds the channel
// may not listen yet; the other never takes its place, and its files reach
// the first once it listens.
TEST_F(SingleInstanceTest, AProgramComingUpKeepsItsPlace) {
    SingleInstance first(native_);
    ASSERT_TRUE(first.Listen());
    // Its socket not there yet, as between taking the channel and listening.
    ASSERT_TRUE(QFile::remove(path_));
    SingleInstance second(native_);
    EXPECT_FALSE(second.Listen());
    EXPECT_TRUE(second.AnotherProgramHoldsIt());
    EXPECT_FALSE(QFile::exists(path_));
}

TEST_F(SingleInstanceTest, TheSocketIsTheUsersOnly) {
    SingleInstance running(native_);
    ASSERT_TRUE(running.Listen());
    for (const QString& file : {path_, path_ + QStringLiteral(".lock")}) {
        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &info), 0) << file.toStdString();
        EXPECT_EQ(info.st_uid, ::getuid());
        EXPECT_EQ(info.st_mode & 077, 0u) << std::oct << info.st_mode;
    }
    struct stat info {};
    ASSERT_EQ(::stat(native_.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
}

// The folder that holds the socket: a real folder of this user's that
// nobody else may enter.
void ExpectPrivateFolder(const std::string& socket) {
    ASSERT_FALSE(socket.empty());
    const QByteArray folder =
        QFile::encodeName(QFileInfo(QFile::decodeName(QByteArray::fromStdString(socket))).absolutePath());
    struct stat info {};
    ASSERT_EQ(::lstat(folder.constData(), &info), 0) << folder.toStdString();
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, ::getuid());
    EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST(SingleInstancePath, LiesInAFolderOnlyTheUserMayEnter) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString runtime = scratch.filePath(QStringLiteral("runtime"));
    const QString temporary = scratch.filePath(QStringLiteral("tmp"));
    const QString cache = scratch.filePath(QStringLiteral("cache"));
    for (const QString& folder : {runtime, temporary, cache}) ASSERT_TRUE(QDir().mkdir(folder));
    ScopedEnvironment environment;
    environment.Set("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    environment.Set("TMPDIR", QFile::encodeName(temporary));
    environment.Set("XDG_CACHE_HOME", QFile::encodeName(cache));

    ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_EQ(handover::DefaultSocketPath(), Native(runtime) + "/velmora-instance");

    // A runtime folder that others may enter is not used, nor a missing one:
    // a folder of the temporary folder named after the user is.
    const std::string inTemporary = Native(temporary) + "/velmora-" + std::to_string(::getuid()) + "/instance";
    QFile::setPermissions(runtime,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    EXPECT_EQ(handover::DefaultSocketPath(), inTemporary);
    environment.Unset("XDG_RUNTIME_DIR");
    EXPECT_EQ(handover::DefaultSocketPath(), inTemporary);
    ExpectPrivateFolder(inTemporary);
}

// Another user who makes the folder of the temporary folder first (or a
// link there) does not turn the one-program rule off: the socket goes to
// the user's cache folder instead, and never into the other's folder.
TEST(SingleInstancePath, AFolderTakenByAnotherUserIsPassedOver) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString temporary = scratch.filePath(QStringLiteral("tmp"));
    const QString cache = scratch.filePath(QStringLiteral("cache"));
    ASSERT_TRUE(QDir().mkdir(temporary));
    ScopedEnvironment environment;
    environment.Unset("XDG_RUNTIME_DIR");
    environment.Set("TMPDIR", QFile::encodeName(temporary));
    environment.Set("XDG_CACHE_HOME", QFile::encodeName(cache));
    const QString taken = temporary + QStringLiteral("/velmora-") + QString::number(::getuid());
    const std::string inCache = Native(cache) + "/velmora-" + std::to_string(::getuid()) + "/instance";

    // The other user's folder: as root it is given away, else it is one
    // that others may enter (what this user cannot tell from another's).
    ASSERT_TRUE(QDir().mkdir(taken));
    const QByteArray takenName = QFile::encodeName(taken);
    if (::getuid() == 0) {
        ASSERT_EQ(::chown(takenName.constData(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(takenName.constData(), 0700), 0);
    } else {
        ASSERT_EQ(::chmod(takenName.constData(), 0777), 0);
    }
    const std::string socket = handover::DefaultSocketPath();
    EXPECT_EQ(socket, inCache);
    ExpectPrivateFolder(socket);
    SingleInstance running(socket);
    EXPECT_TRUE(running.Listen());

    // A link in its place is passed over too.
    ASSERT_EQ(::rmdir(takenName.constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(scratch.path()).constData(), takenName.constData()), 0);
    EXPECT_EQ(handover::DefaultSocketPath(), inCache);
}

TEST_F(SingleInstanceTest, AnEndingProgramTakesItsSocketWithIt) {
    {
        SingleInstance running(native_);
        ASSERT_TRUE(running.Listen());
        Serve(5);
    }
    EXPECT_FALSE(QFile::exists(path_));
    EXPECT_EQ(HandOver({"/a.jpg"}), Outcome::Nobody);
    SingleInstance next(native_);
    EXPECT_TRUE(next.Listen());
}

// A running program whose queue of connections is full, because it is busy
// and has not taken them yet, still runs: a later start must not take its
// place (nor remove its socket); one whose files are not taken within its
// patience says so, and the program gets later hand-overs.
TEST_F(SingleInstanceTest, ABusyProgramKeepsItsChannel) {
    SingleInstance running(native_);
    ASSERT_TRUE(running.Listen());
    QSignalSpy arrived(&running, &SingleInstance::filesArrived);
    std::vector<int> queued;
    for (int i = 0; i < 200; ++i) {
        const int fd = RawConnect(path_, false);
        if (fd < 0) break;
        queued.push_back(fd);
    }
    ASSERT_LT(queued.size(), 200u) << "the queue never filled";

    SingleInstance later(native_);
    EXPECT_FALSE(later.Listen());
    EXPECT_TRUE(later.AnotherProgramHoldsIt());
    // Not served meanwhile: nobody takes the files.
    EXPECT_EQ(HandOver({"/while-busy.jpg"}, 300), Outcome::NotTaken);
    for (const int fd : queued) ::close(fd);
    Serve(10);

    Outcome outcome = Outcome::Nobody;
    WhileServing([&] { outcome = HandOver({"/after.jpg"}); });
    EXPECT_EQ(outcome, Outcome::Handed);
    ASSERT_EQ(arrived.count(), 1);
    EXPECT_EQ(arrived.at(0).at(0).value<QByteArrayList>(), QByteArrayList{"/after.jpg"});
}

// At most kMaxClients connections are served at a time; one that does not
// send its whole message in time is dropped, which frees its place. A later
// start waits its turn meanwhile, and its files are taken.
TEST_F(SingleInstanceTest, ALaterStartWaitsWhileDawdlersHoldEveryPlace) {
    SingleInstance running(native_);
    ASSERT_TRUE(running.Listen());
    QSignalSpy arrived(&running, &SingleInstance::filesArrived);
    std::vector<int> dawdlers;
    for (int i = 0; i < handover::kMaxClients; ++i) {
        const int fd = RawConnect(path_);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::send(fd, "VELMORA-OPEN/2\n/half", 20, MSG_NOSIGNAL), 20);
        dawdlers.push_back(fd);
    }
    Serve(10);
    for (const int fd : dawdlers) EXPECT_FALSE(ClosedByServer(fd)) << "dropped before its time";
    // One more waits in the queue, neither served nor turned away.
    const int extra = RawConnect(path_);
    ASSERT_GE(extra, 0);
    Serve(10);
    EXPECT_FALSE(ClosedByServer(extra));
    ::close(extra);

    Outcome outcome = Outcome::Nobody;
    WhileServing([&] { outcome = HandOver({"/crowded.jpg"}); });
    EXPECT_EQ(outcome, Outcome::Handed);
    ASSERT_EQ(arrived.count(), 1);
    EXPECT_EQ(arrived.at(0).at(0).value<QByteArrayList>(), QByteArrayList{"/crowded.jpg"});
    // It got in because the dawdlers' time ran out: every one is dropped.
    std::set<int> open(dawdlers.begin(), dawdlers.end());
    QDeadlineTimer guard(20000);
    while (!open.empty() && !guard.hasExpired()) {
        Serve(5);
        for (auto it = open.begin(); it != open.end();) it = ClosedByServer(*it) ? open.erase(it) : std::next(it);
    }
    EXPECT_TRUE(open.empty()) << open.size() << " dawdlers still connected";
    for (const int fd : dawdlers) ::close(fd);
}

// Many starts at the same moment against the running program: every one
// hands its file over.
TEST_F(SingleInstanceTest, ThirtyStartsAtOnceAllHandTheirFilesOver) {
    SingleInstance running(native_);
    ASSERT_TRUE(running.Listen());
    QSignalSpy arrived(&running, &SingleInstance::filesArrived);
    constexpr int kStarts = 30;
    std::atomic<int> handed{0};
    WhileServing([&] {
        std::vector<std::thread> starts;
        for (int i = 0; i < kStarts; ++i) {
            starts.emplace_back([&, i] {
                if (HandOver({"/pictures/" + std::to_string(i) + ".jpg"}) == Outcome::Handed) ++handed;
            });
        }
        for (std::thread& start : starts) start.join();
    });
    EXPECT_EQ(handed.load(), kStarts);
    std::set<QByteArray> files;
    for (const QList<QVariant>& signal : arrived) {
        for (const QByteArray& file : signal.at(0).value<QByteArrayList>()) files.insert(file);
    }
    EXPECT_EQ(files.size(), static_cast<std::size_t>(kStarts));
}

// A program that ends removes its socket file only while it is its own.
TEST_F(SingleInstanceTest, AnEndingProgramLeavesAnotherProgramsSocketAlone) {
    auto first = std::make_unique<SingleInstance>(native_);
    ASSERT_TRUE(first->Listen());
    // Its files removed by hand, and a new program listening there.
    ASSERT_TRUE(QFile::remove(path_));
    ASSERT_TRUE(QFile::remove(path_ + QStringLiteral(".lock")));
    SingleInstance second(native_);
    ASSERT_TRUE(second.Listen());
    first.reset();
    EXPECT_TRUE(QFile::exists(path_));
    QSignalSpy arrived(&second, &SingleInstance::filesArrived);
    Outcome outcome = Outcome::Nobody;
    WhileServing([&] { outcome = HandOver({"/second.jpg"}); });
    EXPECT_EQ(outcome, Outcome::Handed);
    EXPECT_EQ(arrived.count(), 1);
}

// The socket removed while the program runs (by hand, or by a cleaner of
// temporary folders), with its lock file, or with its whole folder: the
// program makes them again, keeps its place, and later starts reach it.
TEST_F(SingleInstanceTest, WhatIsRemovedWhileTheProgramRunsIsMadeAgain) {
    SingleInstance running(native_);
    ASSERT_TRUE(running.Listen());
    QSignalSpy arrived(&running, &SingleInstance::filesArrived);
    const QString lock = path_ + QStringLiteral(".lock");
    const std::vector<std::pair<const char*, std::function<bool()>>> removals = {
        {"the socket", [&] { return QFile::remove(path_); }},
        {"the socket and its lock file", [&] { return QFile::remove(path_) && QFile::remove(lock); }},
        {"the whole folder", [&] { return QDir(dir_.path()).removeRecursively(); }},
    };
    for (const auto& [what, remove] : removals) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(remove());
        ASSERT_TRUE(ServeUntil([&] { return QFile::exists(path_) && QFile::exists(lock); }));
        struct stat info {};
        ASSERT_EQ(::lstat(native_.c_str(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        EXPECT_EQ(info.st_mode & 077, 0u);
        SingleInstance other(native_);
        EXPECT_FALSE(other.Listen());
        EXPECT_TRUE(other.AnotherProgramHoldsIt());
        Outcome outcome = Outcome::Nobody;
        const std::string file = std::string("/after ") + what + ".jpg";
        WhileServing([&] { outcome = HandOver({file}); });
        EXPECT_EQ(outcome, Outcome::Handed);
        ASSERT_FALSE(arrived.isEmpty());
        EXPECT_EQ(arrived.takeLast().at(0).value<QByteArrayList>(), QByteArrayList{QByteArray::fromStdString(file)});
    }
    ExpectPrivateFolder(native_);
}

// While the lock is held the program runs, even when its socket is missing
// (it is coming up, or making a lost socket again): a later start waits for
// the socket instead of ending as if no program ran, and its files are
// taken once the socket is back.
TEST_F(SingleInstanceTest, ALaterStartWaitsForAMissingSocketWhileTheLockIsHeld) {
    SingleInstance running(native_);
    ASSERT_TRUE(running.Listen());
    QSignalSpy arrived(&running, &SingleInstance::filesArrived);
    ASSERT_TRUE(QFile::remove(path_));
    // Not served meanwhile: the socket stays missing until the patience ends.
    EXPECT_EQ(HandOver({"/while-missing.jpg"}, 300), Outcome::NotTaken);
    Outcome outcome = Outcome::Nobody;
    WhileServing([&] { outcome = HandOver({"/back.jpg"}); });
    EXPECT_EQ(outcome, Outcome::Handed);
    ASSERT_EQ(arrived.count(), 1);
    EXPECT_EQ(arrived.at(0).at(0).value<QByteArrayList>(), QByteArrayList{"/back.jpg"});
}

std::vector<std::string> ManyFiles(int count) {
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) files.push_back("/pictures/" + std::to_string(i) + ".jpg");
    return files;
}

QByteArrayList AllArrived(const QSignalSpy& arrived) {
    QByteArrayList files;
    for (const QList<QVariant>& signal : arrived) files += signal.at(0).value<QByteArrayList>();
    return files;
}

// A long list goes in several messages, and the patience is each message's:
// a busy program that takes them one after another, each well within the
// patience but all of them together in more, takes every file.
TEST_F(SingleInstanceTest, EachMessageHasTheWholePatience) {
    SingleInstance running(native_);
    ASSERT_TRUE(running.Listen());
    QSignalSpy arrived(&running, &SingleInstance::filesArrived);
    // The program reads each message's files for half a second before it
    // takes the next: ten messages take five seconds.
    QObject::connect(&running, &SingleInstance::filesArrived, &running, [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    });
    const std::vector<std::string> files = ManyFiles(10 * static_cast<int>(handover::kMaxPaths));
    handover::Delivery delivery;
    WhileServing([&] { delivery = handover::HandOver(files, native_, 4000); });
    EXPECT_EQ(delivery.outcome, Outcome::Handed);
    EXPECT_EQ(delivery.taken, files.size());
    EXPECT_EQ(arrived.count(), 10);
    EXPECT_TRUE(AllArrived(arrived) == Bytes(files));
}

// A program that stops taking files part-way: the start gives up once a
// message's patience has run out, knowing how many files were taken; the
// message it gave up on is not opened behind its back afterwards.
TEST_F(SingleInstanceTest, AStartThatGivesUpKnowsHowManyFilesWereTaken) {
    SingleInstance running(native_);
    ASSERT_TRUE(running.Listen());
    QSignalSpy arrived(&running, &SingleInstance::filesArrived);
    const std::vector<std::string> files = ManyFiles(3 * static_cast<int>(handover::kMaxPaths));
    std::atomic<bool> gaveUp{false};
    // After the second message the program hangs until the start has given up.
    QObject::connect(&running, &SingleInstance::filesArrived, &running, [&] {
        if (arrived.count() != 2) return;
        QDeadlineTimer guard(20000);
        while (!gaveUp && !guard.hasExpired()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    handover::Delivery delivery;
    WhileServing([&] {
        delivery = handover::HandOver(files, native_, 500);
        gaveUp = true;
    });
    EXPECT_EQ(delivery.outcome, Outcome::NotTaken);
    EXPECT_EQ(delivery.taken, 2 * handover::kMaxPaths);
    Serve(20);
    EXPECT_EQ(arrived.count(), 2);
    const std::vector<std::string> taken(files.begin(), files.begin() + 2 * handover::kMaxPaths);
    EXPECT_TRUE(AllArrived(arrived) == Bytes(taken));
}

#if defined(__linux__)
// The socket descriptors of the hand-over.
std::set<int> SocketDescriptors() {
    std::set<int> sockets;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& entry : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFile::symLinkTarget(fds.filePath(entry)).contains(QStringLiteral("socket:")))
            sockets.insert(entry.toInt());
    }
    return sockets;
}

// The programs that the running program starts (scripts, the clipboard
// keeper) do not inherit the listening socket nor its clients.
TEST_F(SingleInstanceTest, StartedProgramsInheritNoSocket) {
    const std::set<int> before = SocketDescriptors();
    SingleInstance running(native_);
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
