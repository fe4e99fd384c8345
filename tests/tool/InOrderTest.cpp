// RunInOrder, the tool's pool of reader threads, with a reader of its own:
// results in the order of the items whatever the order the work ends in,
// the window of items in flight, an early end, errors, and when the pool
// starts its threads; and the pool's thread on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "InOrder.h"
#include "PoolThread.h"

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace {

using velmora::tool::PoolGrowth;
using velmora::tool::PoolThread;
using velmora::tool::RunInOrder;

// A thread for each further item taken, whatever the work's speed: the
// pool at its busiest, for the tests of order, window, stop and errors.
constexpr PoolGrowth kEager{1, std::chrono::hours(1)};
// The tool's rule for quick work, with no item ever counted as slow.
constexpr PoolGrowth kQuickWork{PoolGrowth{}.itemsPerThread, std::chrono::hours(1)};

// Items 0 to count - 1, one at a time, counting the items taken.
struct Counter {
    std::size_t count;
    std::size_t taken = 0;
    std::optional<std::size_t> operator()() {
        if (taken == count) return std::nullopt;
        return taken++;
    }
};

// A reader whose work takes a random while, so that later items often end
// before earlier ones: its text for item i is "file i", its threads are
// noted, and the items in flight (taken and not yet sunk) are counted.
struct FakeReader {
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::string Read(std::size_t item) {
        {
            std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
        }
        thread_local std::mt19937 random(std::random_device{}());
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 400));
        return "file " + std::to_string(item);
    }
};

// What a run of the fake reader over `count` items gave: the texts sunk,
// the most items in flight at once, the items taken, the reader's threads.
// The sink stops the run after `stopAfter` results; the work of item
// `throwAt` throws.
struct FakeRun {
    std::vector<std::string> sunk;
    std::size_t mostInFlight = 0;
    std::size_t taken = 0;
    std::set<std::thread::id> threads;
    std::string error;  // the run's exception's, if it ended with one
};

// The threads that began items; an item may wait (up to ten seconds) for
// another thread than its own to begin one.
struct ThreadsSeen {
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::thread::id> ids;
    void Begin(bool waitForAnother) {
        std::unique_lock lock(mutex);
        ids.insert(std::this_thread::get_id());
        changed.notify_all();
        if (waitForAnother) changed.wait_for(lock, std::chrono::seconds(10), [&] { return ids.size() >= 2; });
    }
    std::size_t Count() {
        std::lock_guard lock(mutex);
        return ids.size();
    }
};

FakeRun RunFake(std::size_t threads,
                std::size_t window,
                std::size_t count,
                std::size_t stopAfter = SIZE_MAX,
                std::size_t throwAt = SIZE_MAX,
                PoolGrowth growth = kEager) {
    FakeRun run;
    FakeReader reader;
    Counter next{count};
    try {
        RunInOrder(
            threads,
            window,
            [&] {
                std::optional<std::size_t> item = next();
                run.mostInFlight = std::max(run.mostInFlight, next.taken - run.sunk.size());
                return item;
            },
            [&](std::size_t item) {
                if (item == throwAt) throw std::runtime_error("item " + std::to_string(item));
                return reader.Read(item);
            },
            [&](std::string&& text) {
                run.sunk.push_back(std::move(text));
                return run.sunk.size() < stopAfter;
            },
            growth);
    } catch (const std::runtime_error& error) {
        run.error = error.what();
    }
    run.taken = next.taken;
    run.threads = reader.threads;
    return run;
}

TEST(InOrder, ResultsComeInTheOrderOfTheItemsWhateverTheThreads) {
    for (const std::size_t threads : {1U, 2U, 8U, 33U}) {
        for (const std::size_t window : {1U, 3U, 64U}) {
            SCOPED_TRACE("threads " + std::to_string(threads) + ", window " + std::to_string(window));
            const FakeRun run = RunFake(threads, window, 300);
            ASSERT_EQ(run.sunk.size(), 300U);
            for (std::size_t i = 0; i < run.sunk.size(); ++i) ASSERT_EQ(run.sunk[i], "file " + std::to_string(i));
            EXPECT_LE(run.mostInFlight, threads == 1 ? 1 : window);
            EXPECT_LE(run.threads.size(), threads) << "the calling thread among them";
            if (threads == 1) {
                EXPECT_EQ(run.threads, std::set<std::thread::id>{std::this_thread::get_id()});
            }
        }
    }
}

// The work of two items is under way at the same time: each of the first
// two waits (up to ten seconds) for the other to begin. Enough items are in
// flight for the tool's rule to start threads.
TEST(InOrder, SeveralThreadsWorkAtOnce) {
    std::mutex mutex;
    std::condition_variable changed;
    int begun = 0;
    int sawTheOther = 0;
    const std::size_t count = 4 * PoolGrowth{}.itemsPerThread;
    Counter next{count};
    std::vector<int> sunk;
    RunInOrder(
        4,
        count,
        next,
        [&](std::size_t item) {
            if (item < 2) {
                std::unique_lock lock(mutex);
                ++begun;
                changed.notify_all();
                if (changed.wait_for(lock, std::chrono::seconds(10), [&] { return begun == 2; })) ++sawTheOther;
            }
            return static_cast<int>(item);
        },
        [&](int item) {
            sunk.push_back(item);
            return true;
        });
    EXPECT_EQ(sawTheOther, 2);
    ASSERT_EQ(sunk.size(), count);
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(sunk[i], static_cast<int>(i));
}

// The calling thread works too: one item starts no thread, three at most two.
TEST(InOrder, AThreadIsStartedOnlyForAnItem) {
    const FakeRun one = RunFake(16, 64, 1);
    EXPECT_EQ(one.sunk, std::vector<std::string>{"file 0"});
    EXPECT_EQ(one.threads, std::set<std::thread::id>{std::this_thread::get_id()});
    const FakeRun three = RunFake(16, 64, 3);
    EXPECT_EQ(three.sunk.size(), 3U);
    EXPECT_LE(three.threads.size(), 3U);
    const FakeRun none = RunFake(16, 64, 0);
    EXPECT_TRUE(none.sunk.empty());
    EXPECT_TRUE(none.threads.empty());
}

// Quick work: fewer items in flight than two threads' share are worked on
// by the calling thread alone, however many threads may be started; many
// more start threads, never more than asked for.
TEST(InOrder, QuickWorkStartsThreadsForEnoughItemsOnly) {
    const std::size_t share = PoolGrowth{}.itemsPerThread;
    for (const std::size_t count : {std::size_t{1}, std::size_t{2}, 2 * share - 1}) {
        SCOPED_TRACE(count);
        const FakeRun run = RunFake(8, 1000, count, SIZE_MAX, SIZE_MAX, kQuickWork);
        EXPECT_EQ(run.sunk.size(), count);
        EXPECT_EQ(run.threads, std::set<std::thread::id>{std::this_thread::get_id()});
    }
    // A window too small for two threads' share keeps a long run on one.
    const FakeRun narrow = RunFake(8, 2 * share - 1, 300, SIZE_MAX, SIZE_MAX, kQuickWork);
    EXPECT_EQ(narrow.sunk.size(), 300U);
    EXPECT_EQ(narrow.threads, std::set<std::thread::id>{std::this_thread::get_id()});
    // Many items in flight start threads: the first item waits (up to ten
    // seconds) for another thread to begin one, however quick the others.
    ThreadsSeen seen;
    Counter next{300};
    std::size_t sunk = 0;
    RunInOrder(
        4,
        1000,
        next,
        [&](std::size_t item) {
            seen.Begin(item == 0);
            return item;
        },
        [&](std::size_t) { return ++sunk > 0; },
        kQuickWork);
    EXPECT_EQ(sunk, 300U);
    EXPECT_GE(seen.Count(), 2U);
    EXPECT_LE(seen.Count(), 4U);
}

// Slow work (the first item takes 20 ms, slow from 1 ms on) starts a thread
// for each item that waits, however few: the items after the first wait (up
// to ten seconds) for another thread to begin one. Counted as quick, the
// same items (each taking 20 ms) stay on the calling thread.
TEST(InOrder, SlowWorkStartsAThreadForEachWaitingItem) {
    const auto runFour = [](PoolGrowth growth, bool waitForAnotherThread) {
        ThreadsSeen seen;
        Counter next{4};
        std::vector<std::size_t> sunk;
        RunInOrder(
            4,
            64,
            next,
            [&](std::size_t item) {
                const bool waits = item > 0 && waitForAnotherThread;
                seen.Begin(waits);
                if (!waits) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return item;
            },
            [&](std::size_t item) {
                sunk.push_back(item);
                return true;
            },
            growth);
        EXPECT_EQ(sunk, (std::vector<std::size_t>{0, 1, 2, 3}));
        return seen.Count();
    };
    EXPECT_GE(runFour(PoolGrowth{PoolGrowth{}.itemsPerThread, std::chrono::milliseconds(1)}, true), 2U);
    EXPECT_EQ(runFour(kQuickWork, false), 1U);
}

// A sink that says stop: nothing after it is sunk, and no more items are
// taken than the window holds beyond it.
TEST(InOrder, SinkThatStopsEndsTheRun) {
    for (const std::size_t threads : {1U, 4U}) {
        SCOPED_TRACE(threads);
        const FakeRun run = RunFake(threads, 16, 1000, 10);
        ASSERT_EQ(run.sunk.size(), 10U);
        EXPECT_EQ(run.sunk.back(), "file 9");
        EXPECT_LE(run.taken, threads == 1 ? 10U : 10U + 16U);
    }
}

// An error in the work of one item comes out when that item's turn comes:
// the items before it are sunk, none after it.
TEST(InOrder, AnErrorComesOutInItsTurn) {
    for (const std::size_t threads : {1U, 4U}) {
        SCOPED_TRACE(threads);
        const FakeRun run = RunFake(threads, 16, 100, SIZE_MAX, 40);
        EXPECT_EQ(run.error, "item 40");
        ASSERT_EQ(run.sunk.size(), 40U);
        EXPECT_EQ(run.sunk.back(), "file 39");
    }
}

// The body runs on a thread of its own, and the PoolThread's end waits for
// it to end.
TEST(PoolThread, RunsItsBodyElsewhereAndJoinsIt) {
    std::atomic<bool> ended = false;
    std::thread::id ranOn;
    {
        PoolThread thread([&] {
            ranOn = std::this_thread::get_id();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ended = true;
        });
    }
    EXPECT_TRUE(ended);
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

// A body has room for a reader's stack and more: here a quarter of a MiB,
// written through so that every page of it is used.
TEST(PoolThread, GivesItsBodyAStackOfAQuarterMiB) {
    std::size_t sum = 0;
    {
        PoolThread thread([&] {
            std::array<volatile unsigned char, std::size_t{256} << 10> bytes;
            for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i);
            for (std::size_t i = 0; i < bytes.size(); ++i) sum += bytes[i];
        });
    }
    EXPECT_EQ(sum, std::size_t{1024} * (255 * 256 / 2));  // 1,024 runs of 0 to 255
}

#if defined(__linux__) && defined(__GLIBC__)
// An ended thread's stack is kept as it is for the next thread: its pages
// are not given back to the system (which would stop the process's other
// threads a moment). A mark left deep in the first thread's stack, below
// any frame, is there for the second thread to read.
TEST(PoolThread, AnEndedThreadsStackIsKeptForTheNext) {
    const auto stackOfThisThread = [] {
        pthread_attr_t attributes;
        void* low = nullptr;
        std::size_t size = 0;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            pthread_attr_getstack(&attributes, &low, &size);
            pthread_attr_destroy(&attributes);
        }
        return std::pair{static_cast<volatile unsigned char*>(low), size};
    };
    std::pair<volatile unsigned char*, std::size_t> first{};
    {
        PoolThread thread([&] {
            first = stackOfThisThread();
            if (first.second >= 4096) first.first[0] = 0x5A;
        });
    }
    ASSERT_GE(first.second, std::size_t{1} << 20);
    std::pair<volatile unsigned char*, std::size_t> second{};
    unsigned char mark = 0;
    {
        PoolThread thread([&] {
            second = stackOfThisThread();
            mark = second.first[0];
        });
    }
    EXPECT_EQ(second.first, first.first);
    EXPECT_EQ(mark, 0x5A);
}
#endif

#if defined(__linux__)
// The thread begins away from the starting thread's processor, but then
// may run on every processor that the process may use.
TEST(PoolThread, MayRunOnEveryProcessorOfTheProcess) {
    cpu_set_t process;
    ASSERT_EQ(sched_getaffinity(0, sizeof process, &process), 0);
    cpu_set_t ofThread;
    CPU_ZERO(&ofThread);
    {
        PoolThread thread([&] { sched_getaffinity(0, sizeof ofThread, &ofThread); });
    }
    EXPECT_TRUE(CPU_EQUAL(&process, &ofThread));
}
#endif

}  // namespace
