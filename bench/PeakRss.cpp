// Runs a program a number of times and prints its peak resident memory
// (the kernel's maximum resident set size of that process, children it
// leaves behind not included), the median and the range over the runs.
//
//   velmora-bench-peak-rss [-n RUNS] [-q] -- PROGRAM [ARGUMENT...]
//
// Prints one line: "peak_rss_kib median=M min=A max=B runs=N exit=E"; with
// -q the program's own output goes to /dev/null. Exits 1 when a run failed
// (did not start, ended by a signal or with a non-zero status).

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: velmora-bench-peak-rss [-n RUNS] [-q] -- PROGRAM [ARGUMENT...]\n");
    return 2;
}

struct Outcome {
    long maxRssKiB = 0;
    int status = -1;  // exit status, or -1 (not started or killed by a signal)
};

Outcome RunOnce(char** command, bool quiet) {
    Outcome outcome;
    const pid_t child = ::fork();
    if (child < 0) return outcome;
    if (child == 0) {
        if (quiet) {
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) {
                ::dup2(null, STDOUT_FILENO);
                ::dup2(null, STDERR_FILENO);
                ::close(null);
            }
        }
        ::execvp(command[0], command);
        std::fprintf(stderr, "velmora-bench-peak-rss: cannot run %s: %s\n", command[0], std::strerror(errno));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    pid_t waited = -1;
    do {
        waited = ::wait4(child, &status, 0, &usage);
    } while (waited < 0 && errno == EINTR);
    if (waited != child) return outcome;
    outcome.maxRssKiB = usage.ru_maxrss;  // Linux reports kibibytes
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 10;
    bool quiet = false;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string arg = argv[first];
        if (arg == "--") {
            ++first;
            break;
        }
        if (arg == "-q") {
            quiet = true;
        } else if (arg == "-n" && first + 1 < argc) {
            runs = std::atoi(argv[++first]);
            if (runs < 1) return Usage();
        } else {
            return Usage();
        }
    }
    if (first >= argc) return Usage();

    std::vector<long> peaks;
    int failed = 0;
    int lastStatus = 0;
    for (int i = 0; i < runs; ++i) {
        const Outcome outcome = RunOnce(argv + first, quiet);
        if (outcome.status != 0) ++failed;
        lastStatus = outcome.status;
        peaks.push_back(outcome.maxRssKiB);
    }
    std::sort(peaks.begin(), peaks.end());
    const std::size_t mid = peaks.size() / 2;
    const long median = peaks.size() % 2 ? peaks[mid] : (peaks[mid - 1] + peaks[mid]) / 2;
    std::printf("peak_rss_kib median=%ld min=%ld max=%ld runs=%d exit=%d\n", median, peaks.front(),
                peaks.back(), runs, lastStatus);
    if (failed > 0) {
        std::fprintf(stderr, "velmora-bench-peak-rss: %d of %d runs failed\n", failed, runs);
        return 1;
    }
    return 0;
}
