// The system's requests that the program end, turned into the program's own
// quit: SIGTERM (a shutdown, kill), SIGHUP (its terminal or session went
// away) and SIGINT (Ctrl+C in a terminal). The quit runs on the event loop
// like any other event, so that the preferences are written and the
// clipboard handed over as at any quit. Where the system has no such
// signals, nothing changes.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace velmora::platform {

class QuitSignals final : public QObject {
public:
    // From now on those signals run quit on the event loop: signals that
    // arrive together run it once, and each later one runs it again (the
    // quit itself runs once; a later call may end a wait inside it). A
    // signal that was ignored when the program started (nohup) stays
    // ignored. The handling stays in place until this object is gone, so
    // that no further signal ends the program before the quit's work is
    // done. One at a time.
    explicit QuitSignals(std::function<void()> quit, QObject* parent = nullptr);
    ~QuitSignals() override;

    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    void Arrived();
    void Restore();

    std::function<void()> quit_;
    QSocketNotifier* notifier_ = nullptr;
    struct Saved;  // what the system needs kept: the pipe, the earlier handlers
    std::unique_ptr<Saved> saved_;
};

}  // namespace velmora::platform
