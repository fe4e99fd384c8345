// A thread of the tool's pool of readers.
#pragma once

#include <functional>

#if defined(__linux__)
#include <features.h>  // __GLIBC__
#endif
#if defined(__linux__) && defined(__GLIBC__)
#include <pthread.h>
#else
#include <thread>
#endif

namespace velmora::tool {

// Runs body on a thread of its own, joined when the PoolThread is destroyed.
// On Linux (with glibc) the thread begins on another processor than the one
// the starting thread runs on, and may then run on any the process may use:
// a process that has just started looks idle to the scheduler, which would
// otherwise queue the first thread it starts behind the starting one, and
// let it wait a millisecond or more, as long as a whole run over a folder
// can take (the tool's benchmark shows this paying). There its stack is
// kept for the next PoolThread once the thread has ended. The body must not
// throw. Throws std::system_error when the system gives no thread.
class PoolThread {
public:
    explicit PoolThread(std::function<void()> body);
    PoolThread(const PoolThread&) = delete;
    PoolThread& operator=(const PoolThread&) = delete;
    ~PoolThread();

private:
#if defined(__linux__) && defined(__GLIBC__)
    struct Start;
    pthread_t thread_;
    char* stack_;  // its mapping, guard and stack
#else
    std::thread thread_;
#endif
};

}  // namespace velmora::tool
