// The clipboard outlives the program on X11: a probe program sets it, asks
// the platform services to keep it and ends; the text is still there for
// xclip afterwards, kept by xclip or by the program's own keeper. Runs on an
// Xvfb server of its own; skipped when Xvfb or xclip is missing.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Runs probe, keeper and xclip processes against one X server that the whole suite shares.
// SetUpTestSuite starts it and leaves its name in display_, and Environment points the child
// processes there. A test usually sets the clipboard with RunProbe, reads it back with
// ClipboardOnceItReads after the probe has ended, then calls TakeOver to replace the owner. The
// clipboard lives on the shared server, so what one test leaves there is visible to the next.
class ClipboardX11Test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        xvfb_ = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        xclip_ = QStandardPaths::findExecutable(QStringLiteral("xclip"));
        if (xvfb_.isEmpty() || xclip_.isEmpty()) return;
        // A display number nobody uses.
        for (int n = 100 + static_cast<int>(::getpid() % 500); n < 1100; ++n) {
            // The search starts at 100 + pid % 500, so pid 12345 begins at 445 and runs side by
            // side tend to try different numbers. A socket or a lock file, even one left behind,
            // rules a number out.
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
                QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            display_ = QStringLiteral(":%1").arg(n);
            server_ = new QProcess;
            server_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            server_->start(xvfb_,
                           {display_,
                            QStringLiteral("-nolisten"),
                            QStringLiteral("tcp"),
                            QStringLiteral("-screen"),
                            QStringLiteral("0"),
                            QStringLiteral("640x480x24")});
            if (!server_->waitForStarted(5000)) break;
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
            // A started process does not accept connections yet; the socket file appearing is the
            // sign that it does.
            QDeadlineTimer guard(15000);
            while (!QFile::exists(socket) && !guard.hasExpired() && server_->state() == QProcess::Running)
                QThread::msleep(20);
            if (QFile::exists(socket)) return;
            break;
        }
        // Reached when no number was free or the server did not come up. The empty name makes
        // SetUp fail each test; server_ may still be set and is ended in TearDownTestSuite.
        display_.clear();
    }
    static void TearDownTestSuite() {
        if (server_ != nullptr) {
            server_->terminate();
            server_->waitForFinished(5000);
            delete server_;
            server_ = nullptr;
        }
    }
    void SetUp() override {
        // Missing tools skip the test, but an Xvfb that is installed and does not come up is a
        // failure.
        if (xvfb_.isEmpty() || xclip_.isEmpty()) GTEST_SKIP() << "needs Xvfb and xclip";
        ASSERT_FALSE(display_.isEmpty()) << "Xvfb did not start";
        ASSERT_TRUE(bin_.isValid());
    }

    QProcessEnvironment Environment(const QString& path) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display_);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The child sees only the tools in path: with bin_.path() that is nothing, unless the test
        // has put a link there.
        environment.insert(QStringLiteral("PATH"), path);
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return environment;
    }
    // Runs the probe with the text on its standard input; its exit code.
    int RunProbe(const QString& text, const QString& path) {
        // Negative results come from this side: -1 not started, -2 timed out, -3 crashed. Codes of
        // 0 and above are the probe's own, such as 4 when it still owns the clipboard.
        QProcess probe;
        probe.setProcessEnvironment(Environment(path));
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(QStringLiteral(VELMORA_CLIPBOARD_PROBE), {});
        if (!probe.waitForStarted(5000)) return -1;
        probe.write(text.toUtf8());
        // The probe reads until end of input, so it would not go on without this.
        probe.closeWriteChannel();
        if (!probe.waitForFinished(30000)) {
            probe.kill();
            return -2;
        }
        return probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -3;
    }
    // What xclip reads from the clipboard once a keeper serves expected.
    QString ClipboardOnceItReads(const QString& expected) {
        QString last;
        QDeadlineTimer guard(15000);  // only against a hang
        while (!guard.hasExpired()) {
            QProcess xclip;
            xclip.setProcessEnvironment(Environment(QStringLiteral("/usr/bin:/bin")));
            xclip.start(xclip_, {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
            // A call that times out leaves last as it was. The last text read is returned even
            // when it is wrong, so the caller's comparison can show it.
            if (xclip.waitForFinished(5000)) last = QString::fromUtf8(xclip.readAllStandardOutput());
            if (last == expected) return last;
            QThread::msleep(50);
        }
        return last;
    }
    // Another program takes the clipboard over (which also ends a keeper).
    void TakeOver(const QString& text) {
        QProcess xclip;
        xclip.setProcessEnvironment(Environment(QStringLiteral("/usr/bin:/bin")));
        // The xclip that stays in the background inherits this output; the null device keeps it
        // from holding a pipe to the test open.
        xclip.setStandardOutputFile(QProcess::nullDevice());
        xclip.start(xclip_, {QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
        ASSERT_TRUE(xclip.waitForStarted(5000));
        xclip.write(text.toUtf8());
        xclip.closeWriteChannel();
        xclip.waitForFinished(5000);  // it forks and serves in the background
        // Reading the text back shows that ownership has really changed before the test goes on.
        ASSERT_EQ(ClipboardOnceItReads(text), text);
    }

    // The processes of program (by its executable) that run on our display.
    QList<qint64> ProcessesOnDisplay(const QString& program) const {
        QList<qint64> found;
        const QByteArray wanted = "DISPLAY=" + display_.toUtf8();
        // /proc/PID/exe is a link to the real executable, so the program's own path is resolved as
        // well before the two are compared.
        const QString target = QFileInfo(program).canonicalFilePath();
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (!number) continue;
            if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() != target) continue;
            QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
            if (!environ.open(QIODevice::ReadOnly)) continue;
            // The entries are separated by NUL and compared whole, so DISPLAY=:44 does not match
            // DISPLAY=:445. Keepers serving another display, such as the user's desktop, are left
            // out.
            if (environ.readAll().split('\0').contains(wanted)) found << pid;
        }
        return found;
    }
    // A keeper needs a moment to end after losing the clipboard. The list is read once more after
    // the loop, so a timeout gives false.
    bool NoneLeft(const QString& program) const {
        QDeadlineTimer guard(15000);  // only against a hang
        while (!ProcessesOnDisplay(program).isEmpty() && !guard.hasExpired()) QThread::msleep(20);
        return ProcessesOnDisplay(program).isEmpty();
    }

    static inline QString xvfb_;
    static inline QString xclip_;
    static inline QString display_;
    static inline QProcess* server_ = nullptr;
    // Not static, unlike the fields above: each test has its own fixture object and so starts with
    // an empty directory.
    QTemporaryDir bin_;
};

TEST_F(ClipboardX11Test, XclipKeepsTheCaptionAfterTheProgramEnded) {
    const QString caption = QStringLiteral("[b]Nom de l'image: [/b]été 1.jpg\r[b]Appareil: [/b]Canon $(id)");
    // xclip is found on the program's PATH.
    ASSERT_TRUE(QFile::link(xclip_, bin_.filePath(QStringLiteral("xclip"))));
    ASSERT_EQ(RunProbe(caption, bin_.path()), 0);
    EXPECT_EQ(ClipboardOnceItReads(caption), caption);
    TakeOver(QStringLiteral("after xclip"));
}

TEST_F(ClipboardX11Test, TheProgramsOwnKeeperKeepsItWithoutXclip) {
    const QString caption = QStringLiteral("Nom de l'image: b.jpg\rAppareil: Nikon 1/250 f/8");
    // Nothing on the program's PATH: neither xclip nor any other tool.
    ASSERT_EQ(RunProbe(caption, bin_.path()), 0);
    EXPECT_EQ(ClipboardOnceItReads(caption), caption);
    // Shows that the text just read came with exactly one of the program's own keepers running on
    // this display.
    ASSERT_EQ(ProcessesOnDisplay(QStringLiteral(VELMORA_CLIPBOARD_KEEPER)).size(), 1);
    // Once another program has taken the clipboard, the keeper ends.
    TakeOver(QStringLiteral("after the keeper"));
    EXPECT_TRUE(NoneLeft(QStringLiteral(VELMORA_CLIPBOARD_KEEPER)));
}

TEST_F(ClipboardX11Test, AClipboardManagerIsSeenWhenOneRuns) {
    const auto present = [this] {
        QProcess probe;
        probe.setProcessEnvironment(Environment(QStringLiteral("/usr/bin:/bin")));
        probe.start(QStringLiteral(VELMORA_CLIPBOARD_PROBE), {QStringLiteral("--manager")});
        probe.waitForFinished(30000);
        return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
    };
    EXPECT_EQ(present(), QStringLiteral("0"));

    QProcess manager;
    manager.setProcessEnvironment(Environment(QStringLiteral("/usr/bin:/bin")));
    manager.start(QStringLiteral(VELMORA_CLIPBOARD_MANAGER_STANDIN), {});
    ASSERT_TRUE(manager.waitForStarted(5000));
    ASSERT_TRUE(manager.waitForReadyRead(15000));
    ASSERT_EQ(manager.readLine().trimmed(), QByteArray("ready"));
    EXPECT_EQ(present(), QStringLiteral("1"));

    manager.closeWriteChannel();
    ASSERT_TRUE(manager.waitForFinished(5000));
    EXPECT_EQ(present(), QStringLiteral("0"));
}

}  // namespace

int main(int argc, char** argv) {
    // A core application is enough, as the test process never opens the display itself; only its
    // children do.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
