#include "PoolThread.h"

#include <utility>

#if defined(__linux__) && defined(__GLIBC__)
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <vector>
#endif

namespace velmora::tool {

#if defined(__linux__) && defined(__GLIBC__)

namespace {

// A thread's stack is as large as the system's threads have by default (on
// Linux the stack size limit, mostly 8 MiB: only the pages used are ever
// given memory). Below it lies a guard that no frame of the reader's spans.
std::size_t StackBytes() {
    static const std::size_t bytes = [] {
        constexpr std::size_t kFallback = std::size_t{8} << 20;
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0) return kFallback;
        std::size_t size = 0;
        if (pthread_attr_getstacksize(&attributes, &size) != 0 || size == 0) size = kFallback;
        pthread_attr_destroy(&attributes);
        return size;
    }();
    return bytes;
}
constexpr std::size_t kGuardBytes = std::size_t{64} << 10;

// The pool's threads' stacks, each made once and kept for the next thread.
// Glibc gives the unused part of a stack it made back to the system as the
// thread ends, and unmaps the stacks beyond its cache's 40 MiB when they are
// joined: either makes the system stop every other running thread of the
// process a moment, to forget the pages. A run's helpers end while the others
// read the last files (the tool's benchmark shows the kept stacks paying).
class Stacks {
public:
    // The lowest address of a stack's mapping: the guard, then the stack.
    static char* Take() {
        {
            Stacks& stacks = Kept();
            const std::lock_guard lock(stacks.mutex_);
            if (!stacks.free_.empty()) {
                char* stack = stacks.free_.back();
                stacks.free_.pop_back();
                return stack;
            }
        }
        void* made = mmap(nullptr,
                          kGuardBytes + StackBytes(),
                          PROT_NONE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                          -1,
                          0);
        if (made == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "mmap");
        char* stack = static_cast<char*>(made);
        if (mprotect(stack + kGuardBytes, StackBytes(), PROT_READ | PROT_WRITE) != 0) {
            const int error = errno;
            munmap(stack, kGuardBytes + StackBytes());
            throw std::system_error(error, std::generic_category(), "mprotect");
        }
        return stack;
    }

    // A stack whose thread has ended, for the next one (given back to the
    // system only when there is no memory to keep it).
    static void Give(char* stack) noexcept {
        Stacks& stacks = Kept();
        const std::lock_guard lock(stacks.mutex_);
        try {
            stacks.free_.push_back(stack);
        } catch (const std::bad_alloc&) {
            munmap(stack, kGuardBytes + StackBytes());
        }
    }

private:
    // Never destroyed: a pool may end after the program's statics.
    static Stacks& Kept() {
        static Stacks* const kept = new Stacks;
        return *kept;
    }

    std::mutex mutex_;
    std::vector<char*> free_;
};

}  // namespace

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
    stack_ = Stacks::Take();
    if (const int error = pthread_attr_setstack(&attributes, stack_ + kGuardBytes, StackBytes()); error != 0) {
        pthread_attr_destroy(&attributes);
        Stacks::Give(stack_);
        throw std::system_error(error, std::generic_category(), "pthread_attr_setstack");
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
    if (error != 0) {
        Stacks::Give(stack_);
        throw std::system_error(error, std::generic_category(), "pthread_create");
    }
    start.release();  // the thread owns it now
}

PoolThread::~PoolThread() {
    pthread_join(thread_, nullptr);
    Stacks::Give(stack_);
}

#else

PoolThread::PoolThread(std::function<void()> body) : thread_(std::move(body)) {}

PoolThread::~PoolThread() { thread_.join(); }

#endif

}  // namespace velmora::tool
