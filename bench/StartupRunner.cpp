// Runs programs in turn, round after round, and prints for each its median
// wall time from start to exit and its median peak resident memory (the
// kernel's maximum resident set size of that process; children it leaves
// behind are not counted). Running the commands interleaved means a noisy
// moment of the machine hits all of them alike, so their ratios hold better
// than those of runs taken one command after the other.
//
//   velmora-bench-startup [-n ROUNDS] [-w WARMUP] [-q] -- NAME PROGRAM [ARG...] [::: NAME PROGRAM [ARG...]]...
//
// -q sends the programs' output to /dev/null. Prints one line per command:
//   NAME wall_ms median=M min=A max=B cpu_ms median=C rss_kib median=R min=A max=B runs=N failed=F
// (cpu_ms: user + system time of the process, less sensitive than the wall
// time to other work on the machine)
// then, with two commands or more, the ratios of each to the last one.
// Exits 1 when a run failed (did not start, ended by a signal or with a
// non-zero status), 2 for bad usage.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: velmora-bench-startup [-n ROUNDS] [-w WARMUP] [-q] -- NAME PROGRAM [ARG...] "
                 "[::: NAME PROGRAM [ARG...]]...\n");
    return 2;
}

struct Command {
    std::string name;
    std::vector<char*> argv;  // ends in nullptr
    std::vector<double> wallMs;
    std::vector<double> cpuMs;
    std::vector<long> rssKiB;
    int failed = 0;
};

struct Outcome {
    double wallMs = 0;
    double cpuMs = 0;
    long maxRssKiB = 0;
    bool ok = false;
};

Outcome RunOnce(char* const* argv, bool quiet) {
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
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
        ::execvp(argv[0], argv);
        std::fprintf(stderr, "velmora-bench-startup: cannot run %s: %s\n", argv[0], std::strerror(errno));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    pid_t waited = -1;
    do {
        waited = ::wait4(child, &status, 0, &usage);
    } while (waited < 0 && errno == EINTR);
    const auto end = std::chrono::steady_clock::now();
    if (waited != child) return outcome;
    outcome.wallMs = std::chrono::duration<double, std::milli>(end - start).count();
    outcome.maxRssKiB = usage.ru_maxrss;  // Linux reports kibibytes
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    outcome.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    outcome.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return outcome;
}

template <typename T>
T Median(std::vector<T> values) {
    if (values.empty()) return T{};
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 20;
    int warmup = 2;
    bool quiet = false;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "-q") {
            quiet = true;
        } else if ((arg == "-n" || arg == "-w") && i + 1 < argc) {
            const int value = std::atoi(argv[++i]);
            if (value < 0 || (arg == "-n" && value < 1)) return Usage();
            (arg == "-n" ? rounds : warmup) = value;
        } else {
            return Usage();
        }
    }

    std::vector<Command> commands;
    while (i < argc) {
        Command command;
        command.name = argv[i++];
        while (i < argc && std::strcmp(argv[i], ":::") != 0) command.argv.push_back(argv[i++]);
        if (i < argc) ++i;  // the separator
        if (command.argv.empty()) return Usage();
        command.argv.push_back(nullptr);
        commands.push_back(std::move(command));
    }
    if (commands.empty()) return Usage();

    for (int round = 0; round < warmup; ++round) {
        for (auto& command : commands) RunOnce(command.argv.data(), quiet);
    }
    for (int round = 0; round < rounds; ++round) {
        for (auto& command : commands) {
            const Outcome outcome = RunOnce(command.argv.data(), quiet);
            if (!outcome.ok) ++command.failed;
            command.wallMs.push_back(outcome.wallMs);
            command.cpuMs.push_back(outcome.cpuMs);
            command.rssKiB.push_back(outcome.maxRssKiB);
        }
    }

    int failed = 0;
    for (const auto& command : commands) {
        const auto [wallMin, wallMax] = std::minmax_element(command.wallMs.begin(), command.wallMs.end());
        const auto [rssMin, rssMax] = std::minmax_element(command.rssKiB.begin(), command.rssKiB.end());
        std::printf(
            "%s wall_ms median=%.2f min=%.2f max=%.2f cpu_ms median=%.2f rss_kib median=%ld min=%ld max=%ld "
            "runs=%d failed=%d\n",
            command.name.c_str(),
            Median(command.wallMs),
            *wallMin,
            *wallMax,
            Median(command.cpuMs),
            Median(command.rssKiB),
            *rssMin,
            *rssMax,
            rounds,
            command.failed);
        failed += command.failed;
    }
    if (commands.size() > 1) {
        const Command& base = commands.back();
        const double baseWall = Median(base.wallMs);
        const double baseCpu = Median(base.cpuMs);
        const long baseRss = Median(base.rssKiB);
        for (std::size_t c = 0; c + 1 < commands.size(); ++c) {
            const Command& command = commands[c];
            std::printf("%s/%s wall_ratio=%.2f cpu_ratio=%.2f rss_diff_mib=%.1f\n",
                        command.name.c_str(),
                        base.name.c_str(),
                        baseWall > 0 ? Median(command.wallMs) / baseWall : 0.0,
                        baseCpu > 0 ? Median(command.cpuMs) / baseCpu : 0.0,
                        static_cast<double>(Median(command.rssKiB) - baseRss) / 1024.0);
        }
    }
    if (failed > 0) {
        std::fprintf(stderr, "velmora-bench-startup: %d run(s) failed\n", failed);
        return 1;
    }
    return 0;
}
