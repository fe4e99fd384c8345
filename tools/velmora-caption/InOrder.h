// Work on a pool of threads, results in the order of the work: the tool reads
// its files on several threads at once and writes each file's output as soon
// as those of all the files before it are written.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "PoolThread.h"

namespace velmora::tool {

// When the pool starts one more thread. A thread takes as long to start,
// and to read its first file, as a dozen files in the page cache take to
// read (the tool's benchmark measures both): one more thread is started only
// while the items in flight would give each thread, the new one included,
// at least itemsPerThread, unless the work is slow: once an item has taken
// slowItem or more (a file from a cold disk or a network share), a thread is
// started for each item that waits, up to the number asked for.
struct PoolGrowth {
    std::size_t itemsPerThread = 16;
    std::chrono::microseconds slowItem{1000};
};

// Takes the items that next() gives until it gives none, calls work(item) for
// each on up to `threads` threads, the calling thread among them, and
// sink(result) on the calling thread for each result in the order of the
// items. With one thread, each item is worked on and sunk before the next is
// taken. The calling thread works on an item whenever the result it is to
// sink next is not there yet and an item waits, rather than wait itself: a
// run is never held up by threads that the machine is slow to start. Threads
// are started as `growth` allows, so that a short run of quick items is
// worked on by the calling thread alone. At most `window` items are
// taken and not yet sunk (at least one), so that what a run holds does not
// grow with the number of items. A sink that returns false ends the run: no
// item is taken after it, and the results of those in flight are dropped.
// next() and sink() are only ever called on the calling thread; work() must
// be safe to call on several threads at once. An exception from work()
// comes out of RunInOrder when its result's turn to be sunk comes, after the
// threads have ended.
template <class Next, class Work, class Sink>
void RunInOrder(
    std::size_t threads, std::size_t window, Next&& next, Work&& work, Sink&& sink, PoolGrowth growth = {}) {
    using Item = typename std::invoke_result_t<Next&>::value_type;
    using Result = std::invoke_result_t<Work&, Item&&>;
    if (threads <= 1) {
        while (std::optional<Item> item = next()) {
            if (!sink(work(std::move(*item)))) return;
        }
        return;
    }
    if (window == 0) window = 1;
    const std::size_t helpers = threads - 1;  // the threads besides the calling one

    // The items in flight in a ring of `window` slots: the item at position i
    // of the run is in slot i % window from when it is taken until it is sunk.
    // A slot is made when it is first needed: a short run touches no more
    // memory than it uses (fresh memory is slow to come by).
    struct Slot {
        std::optional<Item> item;
        std::optional<Result> result;
        std::exception_ptr error;
        bool Done() const { return result.has_value() || error != nullptr; }
    };
    std::vector<Slot> slots;
    slots.reserve(window);  // never moved while threads use them
    std::mutex mutex;
    std::condition_variable itemReady;    // for the helpers: an item was taken, next() gave all, or the run ends
    std::condition_variable resultReady;  // for the caller: the result it waits for is there
    std::size_t taken = 0;                // items taken so far
    std::size_t started = 0;              // items a thread has begun on
    std::size_t sunk = 0;                 // results sunk so far
    std::size_t helpersStarted = 0;       // changed by the calling thread only, under the lock
    bool slow = false;                    // an item took growth.slowItem or more
    bool nextGaveAll = false;             // written by the calling thread only, under the lock
    bool ending = false;

    // Works on the next item that no thread has begun on, with the lock
    // held on entry and on return (not during the work); its position.
    const auto workOnNext = [&](std::unique_lock<std::mutex>& lock) {
        const std::size_t position = started++;
        Slot& slot = slots[position % window];
        Item item = std::move(*slot.item);
        slot.item.reset();
        lock.unlock();
        const auto begun = std::chrono::steady_clock::now();
        std::optional<Result> result;
        std::exception_ptr error;
        try {
            result.emplace(work(std::move(item)));
        } catch (...) {
            error = std::current_exception();
        }
        const bool tookLong = std::chrono::steady_clock::now() - begun >= growth.slowItem;
        lock.lock();
        slot.result = std::move(result);
        slot.error = error;
        slow = slow || tookLong;
        return position;
    };
    const auto serve = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            itemReady.wait(lock, [&] { return ending || nextGaveAll || started < taken; });
            // Once every item is begun on, a helper ends at once rather than at
            // the run's end, where a busy machine would be slow to wake it.
            if (ending || started == taken) return;
            if (workOnNext(lock) == sunk) resultReady.notify_one();
        }
    };

    std::vector<std::unique_ptr<PoolThread>> pool;
    pool.reserve(helpers);
    // Whatever way the run ends, the threads finish the item they are on and end.
    struct Ender {
        std::vector<std::unique_ptr<PoolThread>>& pool;
        std::mutex& mutex;
        bool& ending;
        std::condition_variable& itemReady;
        ~Ender() {
            {
                std::lock_guard lock(mutex);
                ending = true;
            }
            itemReady.notify_all();
            pool.clear();  // joins them
        }
    } ender{pool, mutex, ending, itemReady};

    // Starts one more helper where `growth` asks for it. Where the system
    // gives no more threads, the run goes on with those it has.
    const auto startHelperIfWanted = [&] {
        {
            std::lock_guard lock(mutex);
            if (helpersStarted == helpers || started == taken) return false;
            const std::size_t inFlight = taken - sunk;
            if (!slow && inFlight < growth.itemsPerThread * (helpersStarted + 2)) return false;
            ++helpersStarted;
        }
        try {
            pool.push_back(std::make_unique<PoolThread>(serve));
        } catch (...) {
            std::lock_guard lock(mutex);
            --helpersStarted;
            return false;
        }
        return true;
    };

    for (;;) {
        // Fill the window: at the start, then each time it is half empty, so
        // that a helper that waits for items is woken for a batch of them
        // rather than for each result sunk.
        if (taken - sunk <= window / 2) {
            std::size_t unannounced = 0;  // items taken that no waiting helper was told of
            bool gaveAllNow = false;
            while (!nextGaveAll && taken - sunk < window) {
                std::optional<Item> item = next();
                if (!item) {
                    {
                        std::lock_guard lock(mutex);
                        nextGaveAll = true;
                    }
                    gaveAllNow = true;
                    break;
                }
                {
                    std::lock_guard lock(mutex);
                    if (taken < window) slots.emplace_back();  // the first time round the ring
                    slots[taken % window].item = std::move(item);
                    ++taken;
                }
                if (startHelperIfWanted()) continue;  // a new helper looks for items itself
                if (++unannounced == growth.itemsPerThread) {
                    itemReady.notify_all();
                    unannounced = 0;
                }
            }
            if (unannounced > 0 || gaveAllNow) itemReady.notify_all();
        }
        if (sunk == taken) return;

        Slot& slot = slots[sunk % window];
        std::optional<Result> result;
        {
            std::unique_lock lock(mutex);
            while (!slot.Done()) {
                if (started < taken) {
                    workOnNext(lock);
                } else {
                    resultReady.wait(lock);
                }
            }
            if (slot.error) std::rethrow_exception(std::exchange(slot.error, nullptr));
            result = std::move(slot.result);
            slot.result.reset();
            ++sunk;
        }
        if (!sink(std::move(*result))) return;
        // Slow work asks for more threads for the items that wait.
        while (startHelperIfWanted()) {
        }
    }
}

}  // namespace velmora::tool
