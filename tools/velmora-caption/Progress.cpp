/*
 * Keeps a status line on a terminal from a timer thread, while other threads write through the
 * same mutex and erase that line first. The file counts are atomics read without ordering, so a
 * drawn line may lag slightly. The width last drawn is shared under the mutex and tells how much
 * to erase.
 */
#include "Progress.h"

#include <cmath>
#include <string>

namespace velmora::tool {

namespace {

constexpr auto kFirstAfter = std::chrono::seconds(1);
constexpr auto kEvery = std::chrono::milliseconds(200);

}  // namespace

Progress::Progress(std::FILE* terminal) : terminal_(terminal) {
    if (terminal_ != nullptr) thread_ = std::thread([this] { Run(); });
}

Progress::~Progress() { Finish(); }

std::string Progress::Text(std::size_t done, std::size_t known, double seconds) {
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    // Whole files per second, tenths below ten (a slow disk's few files).
    char shown[32];
    // The test uses the unrounded rate: 9.96 prints as 10.0, 10.4 as 10.
    std::snprintf(shown, sizeof shown, rate < 10 ? "%.1f" : "%.0f", rate);
    return std::to_string(done) + "/" + std::to_string(known) + " files, " + shown + " files/s";
}

void Progress::Run() {
    std::unique_lock lock(mutex_);
    // Waiting releases the mutex, so Line and Around can get in between draws.
    if (stop_.wait_for(lock, kFirstAfter, [this] { return stopping_; })) return;
    do {
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start_;
        std::string line =
            Text(done_.load(std::memory_order_relaxed), known_.load(std::memory_order_relaxed), seconds.count());
        // Taken before padding and the carriage return: after 30 columns, a 28-column line gets
        // two spaces and shown_ becomes 28.
        const std::size_t length = line.size();
        // Spaces over what is left of a longer line before it.
        if (length < shown_) line.append(shown_ - length, ' ');
        line.insert(line.begin(), '\r');
        std::fwrite(line.data(), 1, line.size(), terminal_);
        std::fflush(terminal_);
        shown_ = length;
    } while (!stop_.wait_for(lock, kEvery, [this] { return stopping_; }));
}

void Progress::Clear() {
    if (shown_ == 0) return;
    std::string blank(shown_ + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    std::fwrite(blank.data(), 1, blank.size(), terminal_);
    std::fflush(terminal_);
    shown_ = 0;
}

void Progress::Line(std::string_view text) {
    std::lock_guard lock(mutex_);
    if (terminal_ != nullptr) Clear();
    std::string line(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void Progress::Around(const std::function<void()>& write) {
    std::lock_guard lock(mutex_);
    if (terminal_ != nullptr) Clear();
    // Runs with mutex_ held, so write must not call back into Line, Around or Finish, which would
    // deadlock.
    write();
}

void Progress::Finish() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_.notify_all();
    // Joined with the mutex released, since Run needs it to wake; a second Finish finds nothing to
    // join.
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    if (terminal_ != nullptr) Clear();
}

}  // namespace velmora::tool
