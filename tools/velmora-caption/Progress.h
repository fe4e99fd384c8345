// The progress of a long run on a terminal: once a run has gone on for a
// second, one line on standard error, "N/M files, R files/s", rewritten in
// place a few times a second by a thread of its own, and cleared before any
// other line is written there and at the end. Standard error that is a pipe
// or a file never gets it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace velmora::tool {

class Progress {
public:
    // Draws on `terminal` (standard error when that is a terminal), or on
    // nothing.
    explicit Progress(std::FILE* terminal);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // The files known so far (M) and those done (N).
    void Known(std::size_t files) { known_.store(files, std::memory_order_relaxed); }
    void Done() { done_.fetch_add(1, std::memory_order_relaxed); }

    // Writes a line of text (and its line end) to standard error, the
    // progress line cleared first; it comes back at the next update.
    void Line(std::string_view text);
    // Runs write, which writes to the same terminal, with the progress line
    // cleared.
    void Around(const std::function<void()>& write);
    // Stops the updates and clears the line.
    void Finish();

    // The line for `done` of `known` files after `seconds`.
    static std::string Text(std::size_t done, std::size_t known, double seconds);

private:
    void Run();
    void Clear();  // with mutex_ held

    std::FILE* terminal_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::atomic<std::size_t> known_{0};
    std::atomic<std::size_t> done_{0};
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::size_t shown_ = 0;  // the length of the line on the terminal, 0 when none is
    std::thread thread_;
};

}  // namespace velmora::tool
