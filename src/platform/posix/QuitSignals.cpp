// The signals arrive through a pipe to the program itself: the handler does
// nothing but write one byte (write() is safe in a signal handler; Qt and
// the settings are not), and the event loop reads it.
#include "platform/QuitSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr std::size_t kCount = std::size(kSignals);

// The pipe's end that the handler writes to; -1 while no QuitSignals exists.
volatile sig_atomic_t g_writeEnd = -1;

extern "C" void OnQuitSignal(int signo) {
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signo);
    const int fd = g_writeEnd;
    // The pipe does not block: when it is full, a quit is on its way anyway.
    if (fd >= 0 && ::write(fd, &byte, 1) < 0) {
    }
    errno = savedErrno;
}

bool NonBlockingCloseOnExec(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 && ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

}  // namespace

struct QuitSignals::Saved {
    int pipe[2] = {-1, -1};
    struct sigaction previous[kCount] {};
    bool installed[kCount] = {};
};

QuitSignals::QuitSignals(std::function<void()> quit, QObject* parent)
    : QObject(parent), quit_(std::move(quit)), saved_(std::make_unique<Saved>()) {
    if (::pipe(saved_->pipe) != 0) return;
    if (!NonBlockingCloseOnExec(saved_->pipe[0]) || !NonBlockingCloseOnExec(saved_->pipe[1])) return;
    g_writeEnd = saved_->pipe[1];
    notifier_ = new QSocketNotifier(saved_->pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::Arrived);
    for (std::size_t i = 0; i < kCount; ++i) {
        struct sigaction current {};
        if (::sigaction(kSignals[i], nullptr, &current) != 0) continue;
        if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = OnQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        saved_->installed[i] = ::sigaction(kSignals[i], &action, &saved_->previous[i]) == 0;
    }
}

QuitSignals::~QuitSignals() {
    Restore();
    delete notifier_;
    g_writeEnd = -1;
    for (int fd : saved_->pipe) {
        if (fd >= 0) ::close(fd);
    }
}

void QuitSignals::Restore() {
    for (std::size_t i = 0; i < kCount; ++i) {
        if (saved_->installed[i]) ::sigaction(kSignals[i], &saved_->previous[i], nullptr);
        saved_->installed[i] = false;
    }
}

void QuitSignals::Arrived() {
    unsigned char bytes[64];
    while (::read(saved_->pipe[0], bytes, sizeof bytes) > 0) {
    }
    quit_();
}

}  // namespace velmora::platform
