// The system's requests to end (SIGTERM, SIGHUP, SIGINT) become quits on the
// event loop; while the handler exists no further signal ends the program,
// and once it is gone the signals are handled as before again.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include "platform/QuitSignals.h"

namespace velmora::platform {
namespace {

// Processes events until done() holds, a bounded number of rounds.
bool ProcessUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 20000 && !done(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

void (*Disposition(int signo))(int) {
    struct sigaction now {};
    sigaction(signo, nullptr, &now);
    return now.sa_handler;
}

// Each test starts from the system's own handling of the three signals,
// whatever its parent left ignored.
class QuitSignalsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int signo : {SIGTERM, SIGHUP, SIGINT}) std::signal(signo, SIG_DFL);
    }
};

struct SignalCase {
    const char* name;
    int signo;
};

class EachSignal : public QuitSignalsTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(EachSignal, ASignalQuitsOnTheEventLoopAndLaterOnesDoNotEndTheProgram) {
    int quits = 0;
    QuitSignals handler([&quits] { ++quits; });
    ASSERT_NE(Disposition(GetParam().signo), SIG_DFL);
    ASSERT_EQ(std::raise(GetParam().signo), 0);
    ASSERT_EQ(std::raise(GetParam().signo), 0);  // before the loop ran: still one quit
    EXPECT_EQ(quits, 0) << "the quit ran inside the signal handler";
    EXPECT_TRUE(ProcessUntil([&quits] { return quits > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 1);
    // Further signals while the program quits reach the quit again (this
    // process would have ended at the first under the default handling).
    for (int signo : {SIGTERM, SIGHUP, SIGINT}) {
        EXPECT_NE(Disposition(signo), SIG_DFL) << signo;
        ASSERT_EQ(std::raise(signo), 0);
    }
    EXPECT_TRUE(ProcessUntil([&quits] { return quits > 1; }));
}

INSTANTIATE_TEST_SUITE_P(
    Signals,
    EachSignal,
    ::testing::Values(SignalCase{"SIGTERM", SIGTERM}, SignalCase{"SIGHUP", SIGHUP}, SignalCase{"SIGINT", SIGINT}),
    [](const ::testing::TestParamInfo<SignalCase>& param) { return std::string(param.param.name); });

// nohup starts a program with SIGHUP ignored: it stays ignored.
TEST_F(QuitSignalsTest, ASignalIgnoredAtStartStaysIgnored) {
    std::signal(SIGHUP, SIG_IGN);
    int quits = 0;
    {
        QuitSignals handler([&quits] { ++quits; });
        EXPECT_EQ(Disposition(SIGHUP), SIG_IGN);
        EXPECT_NE(Disposition(SIGTERM), SIG_DFL);
        ASSERT_EQ(std::raise(SIGHUP), 0);
        ASSERT_EQ(std::raise(SIGTERM), 0);
        EXPECT_TRUE(ProcessUntil([&quits] { return quits > 0; }));
    }
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(Disposition(SIGHUP), SIG_IGN);
    std::signal(SIGHUP, SIG_DFL);
}

// Gone, it leaves the signals as it found them, also after a quit.
TEST_F(QuitSignalsTest, EndingRestoresTheEarlierHandling) {
    {
        int quits = 0;
        QuitSignals handler([&quits] { ++quits; });
        EXPECT_NE(Disposition(SIGTERM), SIG_DFL);
        ASSERT_EQ(std::raise(SIGTERM), 0);
        EXPECT_TRUE(ProcessUntil([&quits] { return quits > 0; }));
    }
    for (int signo : {SIGTERM, SIGHUP, SIGINT}) EXPECT_EQ(Disposition(signo), SIG_DFL) << signo;
}

}  // namespace
}  // namespace velmora::platform
