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
    // From now on the first of those signals runs quit, once, on the event
    // loop. A signal that was ignored when the program started (nohup)
    // stays ignored. Once the quit runs, the signals are handled as before
    // again: a second one while the program is quitting ends it at once.
    // One at a time.
    explicit QuitSignals(std::function<void()> quit, QObject* parent = nullptr);
    ~QuitSignals() override;

    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    void Arrived();
    void Restore();

    std::function<void()> quit_;
    QSocketNotifier* notifier_ = nullptr;
    bool quitting_ = false;
    struct Saved;  // what the system needs kept: the pipe, the earlier handlers
    std::unique_ptr<Saved> saved_;
};

}  // namespace velmora::platform
