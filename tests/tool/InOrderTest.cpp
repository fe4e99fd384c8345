// RunInOrder, the tool's pool of reader threads, with a reader of its own:
// results in the order of the items whatever the order the work ends in,
// the window of items in flight, an early end, and errors.
#include <gtest/gtest.h>

#include <algorithm>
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
#include <vector>

#include "InOrder.h"

namespace {

using velmora::tool::RunInOrder;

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

FakeRun RunFake(std::size_t threads,
                std::size_t window,
                std::size_t count,
                std::size_t stopAfter = SIZE_MAX,
                std::size_t throwAt = SIZE_MAX) {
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
            });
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

// The work of two items is under way at the same time: each waits (up to
// ten seconds) for the other to begin.
TEST(InOrder, SeveralThreadsWorkAtOnce) {
    std::mutex mutex;
    std::condition_variable changed;
    int begun = 0;
    int sawTheOther = 0;
    Counter next{2};
    std::vector<int> sunk;
    RunInOrder(
        4,
        8,
        next,
        [&](std::size_t item) {
            std::unique_lock lock(mutex);
            ++begun;
            changed.notify_all();
            if (changed.wait_for(lock, std::chrono::seconds(10), [&] { return begun == 2; })) ++sawTheOther;
            return static_cast<int>(item);
        },
        [&](int item) {
            sunk.push_back(item);
            return true;
        });
    EXPECT_EQ(sawTheOther, 2);
    EXPECT_EQ(sunk, (std::vector<int>{0, 1}));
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

}  // namespace
