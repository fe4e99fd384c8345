#include "PoolThread.h"

#include <utility>

#if defined(__linux__) && defined(__GLIBC__)
#include <pthread.h>
#include <sched.h>

#include <cstddef>
#include <memory>
#include <system_error>
#endif

namespace velmora::tool {

#if defined(__linux__) && defined(__GLIBC__)

constexpr std::size_t kStackBytes = std::size_t{1} << 20;

// What the new thread is given: its body, and the processors it may run on
// once it has begun.
struct PoolThread::Start {
    std::function<void()> body;
    cpu_set_t allowed;
    bool restore = false;

    static void* Run(void* start) {
        const std::unique_ptr<Start> own(static_cast<Start*>(start));
        if (own->restore) sched_setaffinity(0, sizeof own->allowed, &own->allowed);
        own->body();
        return nullptr;
    }
};

PoolThread::PoolThread(std::function<void()> body) : thread_() {
    auto start = std::make_unique<Start>();
    start->body = std::move(body);
    pthread_attr_t attributes;
    if (const int error = pthread_attr_init(&attributes); error != 0) {
        throw std::system_error(error, std::generic_category(), "pthread_attr_init");
    }
    // A reader takes a few dozen KiB of stack; 1 MiB is what every thread
    // has on Windows. Glibc's 8 MiB cost the end of a run: its cache of
    // stacks keeps 40 MiB, and those beyond it are unmapped as their threads
    // are joined (the tool's benchmark shows the smaller stacks paying).
    if (const int error = pthread_attr_setstacksize(&attributes, kStackBytes); error != 0) {
        pthread_attr_destroy(&attributes);
        throw std::system_error(error, std::generic_category(), "pthread_attr_setstacksize");
    }
    // Begin anywhere but here; where this is the only processor, here.
    if (const int here = sched_getcpu(); here >= 0) {
        const auto cpu = static_cast<std::size_t>(here);
        if (sched_getaffinity(0, sizeof start->allowed, &start->allowed) == 0 && CPU_ISSET(cpu, &start->allowed) &&
            CPU_COUNT(&start->allowed) > 1) {
            cpu_set_t elsewhere = start->allowed;
            CPU_CLR(cpu, &elsewhere);
            start->restore = pthread_attr_setaffinity_np(&attributes, sizeof elsewhere, &elsewhere) == 0;
        }
    }
    const int error = pthread_create(&thread_, &attributes, &Start::Run, start.get());
    pthread_attr_destroy(&attributes);
    if (error != 0) throw std::system_error(error, std::generic_category(), "pthread_create");
    start.release();  // the thread owns it now
}

PoolThread::~PoolThread() { pthread_join(thread_, nullptr); }

#else

PoolThread::PoolThread(std::function<void()> body) : thread_(std::move(body)) {}

PoolThread::~PoolThread() { thread_.join(); }

#endif

}  // namespace velmora::tool
