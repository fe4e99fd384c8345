// The preferences file under faults: the program killed while it writes
// the file, files that would exhaust the stack or the memory of a reader
// that trusted them, and special files in the file's place. Each leaves a
// whole file (the old one or the new one) or the start values, and a
// program that starts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Settings.h"
#include "settings/Preferences.h"

namespace velmora::prefsfaults {
namespace {

namespace fs = std::filesystem;
namespace prefs = preferences;

class PrefsFaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<unsigned> counter{0};
        std::random_device random;
        home_ = fs::temp_directory_path() /
                ("velmora-prefs-faults-" + std::to_string(random()) + "-" + std::to_string(counter++));
        fs::create_directories(home_);
        ::setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(home_, ec);
    }

    fs::path File() const { return fs::path(prefs::PreferencesFilePath().toStdString()); }

    // The file's bytes as SavePreferences writes them for these settings.
    std::string Written(const Settings& settings) {
        prefs::StorePreferences(settings, prefs::PreferencesFilePath());
        std::ifstream in(File(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static Settings ReadBack() {
        Settings settings;
        prefs::LoadPreferences(prefs::PreferencesFilePath(), settings);
        return settings;
    }

    fs::path home_;
};

// --- killed while writing -------------------------------------------------

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Starts the writer (with its mode, or none) and waits until it has
// started, lets it take a random number of steps (0 to 7), each one waited
// for, and kills it: at random either while it waits before its next step
// (every step it took is whole) or a random moment into that step. False
// when the writer did not run as it should.
::testing::AssertionResult KillTheWriterAtRandom(const char* mode, std::mt19937& random) {
    std::uniform_int_distribution<int> stepsBeforeKill(0, 7);
    std::bernoulli_distribution killWhileItWaits(0.25);
    std::uniform_int_distribution<int> delayMicros(0, 3000);
    int reports[2];
    int goes[2];
    if (::pipe(reports) != 0) return ::testing::AssertionFailure() << "no pipe";
    if (::pipe(goes) != 0) {
        ::close(reports[0]);
        ::close(reports[1]);
        return ::testing::AssertionFailure() << "no pipe";
    }
    // A writer that has ended makes a go fail rather than end the test.
    ::signal(SIGPIPE, SIG_IGN);
    const pid_t pid = ::fork();
    if (pid < 0) return ::testing::AssertionFailure() << "no fork";
    if (pid == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(goes[0], 0);
        ::dup2(reports[1], 1);
        for (const int fd : {reports[0], reports[1], goes[0], goes[1]}) ::close(fd);
        ::execl(VELMORA_PREFS_WRITER, VELMORA_PREFS_WRITER, mode, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(reports[1]);
    ::close(goes[0]);
    const auto reported = [&] {
        char step = 0;
        return ::read(reports[0], &step, 1) == 1;
    };
    const auto go = [&] {
        const char byte = 'g';
        return ::write(goes[1], &byte, 1) == 1;
    };
    bool ran = reported();
    const int steps = stepsBeforeKill(random);
    for (int i = 0; i < steps && ran; ++i) ran = go() && reported();
    if (ran && !killWhileItWaits(random)) {
        ran = go();
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    const bool waited = ::waitpid(pid, &status, 0) == pid;
    ::close(reports[0]);
    ::close(goes[1]);
    if (!ran) return ::testing::AssertionFailure() << "the writer stopped";
    if (!waited || !WIFSIGNALED(status))
        return ::testing::AssertionFailure() << "the writer ended by itself with " << status;
    return ::testing::AssertionSuccess();
}

TEST_F(PrefsFaultsTest, KilledWhileWritingLeavesTheOldFileOrTheNewOne) {
    const std::string a = Written(SetA());
    const std::string b = Written(SetB());
    ASSERT_NE(a, b);
    ASSERT_GT(b.size(), 20000U);

    std::mt19937 random(20261218);
    int sawA = 0;
    int sawB = 0;
    for (int round = 0; round < 60; ++round) {
        ASSERT_TRUE(KillTheWriterAtRandom(nullptr, random)) << "round " << round;
        const std::string now = Slurp(File());
        ASSERT_TRUE(now == a || now == b)
            << "round " << round << ": a file of " << now.size() << " bytes that is neither set of settings";
        (now == a ? sawA : sawB)++;
        // And the program starts with what the file holds.
        EXPECT_EQ(ReadBack(), now == a ? SetA() : SetB());
    }
    // Kills found each set of settings in place.
    EXPECT_GT(sawA, 0);
    EXPECT_GT(sawB, 0);
    // A write killed half way may leave its scratch file beside the file;
    // the file itself is whole. Say how many there are.
    int leftovers = 0;
    for (const auto& entry : fs::directory_iterator(File().parent_path())) {
        if (entry.path() != File()) ++leftovers;
    }
    RecordProperty("scratch_files_left", leftovers);
    std::printf("scratch files left by killed writes: %d\n", leftovers);
}

// A file that the start does not take is kept before it is replaced: at
// every moment the file's name holds either that file, whole, or the new
// settings with the kept copy beside them. The user's file is never lost,
// and never missing from its place.
TEST_F(PrefsFaultsTest, KilledWhileKeepingAFileNotTakenLosesNothing) {
    const std::string a = Written(SetA());
    const std::string b = Written(SetB());
    const std::string notTaken = NotTaken().toStdString();
    const fs::path kept = File().string() + ".unread";
    // The user's file in place before the first writer starts.
    {
        std::ofstream out(File(), std::ios::binary | std::ios::trunc);
        out << notTaken;
    }
    std::mt19937 random(20261219);
    int sawNotTaken = 0;
    int sawReplaced = 0;
    for (int round = 0; round < 60; ++round) {
        ASSERT_TRUE(KillTheWriterAtRandom("keep", random)) << "round " << round;
        const std::string now = Slurp(File());
        if (now == notTaken) {
            ++sawNotTaken;
        } else {
            ASSERT_TRUE(now == a || now == b) << "round " << round << ": a file of " << now.size() << " bytes";
            ASSERT_EQ(Slurp(kept), notTaken) << "round " << round << ": replaced, but not kept";
            ++sawReplaced;
        }
        // At most the one copy: a copy is never made of a copy.
        EXPECT_FALSE(fs::exists(File().string() + ".unread-2")) << "round " << round;
    }
    EXPECT_GT(sawNotTaken, 0);
    EXPECT_GT(sawReplaced, 0);
}

// --- files that exhaust a trusting reader -----------------------------------

struct ChildResult {
    int status = -1;  // exit status, or 128 + signal
    long maxRssKiB = 0;
    Settings read;  // the settings after LoadPreferences
};

// Longer than any start may take: a read still going then hangs the start.
constexpr unsigned kTimeLimitSeconds = 10;

// More memory than reading a preferences file may take. The address
// sanitizer keeps freed memory aside for a while and pads every block, so
// its builds get more room; an expansion of entities or a reader that
// believed a huge file would still need gigabytes.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kMemoryLimitKiB = 512 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr long kMemoryLimitKiB = 512 * 1024;
#else
constexpr long kMemoryLimitKiB = 64 * 1024;
#endif
#else
constexpr long kMemoryLimitKiB = 64 * 1024;
#endif

// Runs LoadPreferences on the file in a child process, with a time limit, and
// reports how it ended, the memory it used and the settings it read (their
// yes/no values and the lengths of the two texts are enough here).
ChildResult ReadInChild() {
    int pipe[2];
    if (::pipe(pipe) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe[0]);
        ::alarm(kTimeLimitSeconds);
        Settings now;
        prefs::LoadPreferences(prefs::PreferencesFilePath(), now);
        const std::string report = std::to_string(now.bbcode) + std::to_string(now.autoCut) + std::to_string(now.url) +
                                   std::to_string(now.autoQuit) + " " + now.urlImage.toStdString() + "\n" +
                                   now.windPos.toStdString();
        if (::write(pipe[1], report.data(), report.size()) != static_cast<ssize_t>(report.size())) ::_exit(3);
        ::_exit(0);
    }
    ::close(pipe[1]);
    ChildResult result;
    std::string report;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe[0]);
    if (report.size() >= 5) {
        result.read.bbcode = report[0] == '1';
        result.read.autoCut = report[1] == '1';
        result.read.url = report[2] == '1';
        result.read.autoQuit = report[3] == '1';
        const auto newline = report.find('\n', 5);
        result.read.urlImage = QString::fromStdString(report.substr(5, newline - 5));
        result.read.windPos = QString::fromStdString(newline == std::string::npos ? "" : report.substr(newline + 1));
    }
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid) return result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.maxRssKiB = usage.ru_maxrss;
    return result;
}

struct Hostile {
    const char* name;
    std::function<std::string()> content;
    bool mayBeRead = false;  // well-formed: its BBcode "no" may be taken, or the whole file refused
};

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

std::string Repeat(const std::string& s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

std::vector<Hostile> HostileFiles() {
    return {
        // 140,000 nested elements in under a megabyte: a reader that walks
        // or frees its tree by recursion runs out of stack.
        {"DeepNesting",
         [] { return "<root><BBcode>no</BBcode>" + Repeat("<a>", 140000) + Repeat("</a>", 140000) + "</root>"; },
         true},
        {"DeepNestingInOneSetting",
         [] {
             return "<root><URLimage>" + Repeat("<a>", 140000) + "http://x/" + Repeat("</a>", 140000) +
                    "</URLimage></root>";
         }},
        // A billion laughs: ten levels of ten.
        {"EntityExpansion",
         [] {
             std::string dtd = "<!DOCTYPE root [<!ENTITY l0 \"lol\">";
             for (int i = 1; i < 10; ++i) {
                 dtd +=
                     "<!ENTITY l" + std::to_string(i) + " \"" + Repeat("&l" + std::to_string(i - 1) + ";", 10) + "\">";
             }
             return "<?xml version=\"1.0\"?>" + dtd + "]><root><URLimage>&l9;</URLimage><BBcode>no</BBcode></root>";
         }},
        // Far more than a preferences file ever holds.
        {"EightMiB",
         [] { return "<root><BBcode>no</BBcode><URLimage>" + std::string(8 << 20, 'u') + "</URLimage></root>"; }},
        // Attributes by the ten thousand on one element, in just under a
        // megabyte: a parser that compares each new attribute with all
        // those before it takes quadratic time.
        {"ManyAttributes",
         [] {
             std::string attributes;
             for (int i = 0; i < 90000; ++i) attributes += " a" + std::to_string(i) + "=\"v\"";
             return "<root" + attributes + "><BBcode>no</BBcode></root>";
         },
         true},
        {"BinaryNoise",
         [] {
             std::mt19937 random(7);
             std::string noise(300000, '\0');
             for (char& c : noise) c = static_cast<char>(random() & 0xFF);
             return "<root><BBcode>no</BBcode>" + noise;
         }},
        {"UnclosedTags", [] { return "<root><BBcode>no</BBcode>" + Repeat("<x>", 100000); }},
    };
}

class HostilePrefsTest : public PrefsFaultsTest, public ::testing::WithParamInterface<Hostile> {};

TEST_P(HostilePrefsTest, LeavesTheStartValuesWithinBoundedMemory) {
    {
        std::ofstream out(File(), std::ios::binary);
        out << "<root/>";
    }
    const ChildResult baseline = ReadInChild();
    ASSERT_EQ(baseline.status, 0);
    {
        std::ofstream out(File(), std::ios::binary | std::ios::trunc);
        out << GetParam().content();
    }
    const ChildResult hostile = ReadInChild();
    EXPECT_EQ(hostile.status, 0) << "LoadPreferences did not return normally (128 + signal; 142: still reading after "
                                 << kTimeLimitSeconds << " s)";
    RecordProperty("peak_rss_growth_kib", static_cast<int>(hostile.maxRssKiB - baseline.maxRssKiB));
    EXPECT_LT(hostile.maxRssKiB - baseline.maxRssKiB, kMemoryLimitKiB)
        << "peak memory " << hostile.maxRssKiB << " KiB against " << baseline.maxRssKiB << " KiB";
    Settings bbcodeOff = StartValues();
    bbcodeOff.bbcode = false;
    if (GetParam().mayBeRead && hostile.read == bbcodeOff) return;
    EXPECT_EQ(hostile.read, StartValues());
}

INSTANTIATE_TEST_SUITE_P(Files,
                         HostilePrefsTest,
                         ::testing::ValuesIn(HostileFiles()),
                         [](const ::testing::TestParamInfo<Hostile>& param) { return std::string(param.param.name); });

// --- special files in the file's place ------------------------------------

struct Special {
    const char* name;
    std::function<void(const fs::path& file, const fs::path& folder)> make;
};

void PrintTo(const Special& s, std::ostream* os) { *os << s.name; }

class SpecialFileTest : public PrefsFaultsTest, public ::testing::WithParamInterface<Special> {};

TEST_P(SpecialFileTest, ReadReturnsWithTheStartValues) {
    GetParam().make(File(), home_);
    const ChildResult result = ReadInChild();
    EXPECT_EQ(result.status, 0) << "LoadPreferences did not return normally (128 + signal; 142: still reading after "
                                << kTimeLimitSeconds << " s)";
    EXPECT_EQ(result.read, StartValues());
}

INSTANTIATE_TEST_SUITE_P(
    InPlaceOfTheFile,
    SpecialFileTest,
    ::testing::Values(
        // Opening a named pipe for reading waits for a writer that never comes.
        Special{"NamedPipe", [](const fs::path& f, const fs::path&) { ::mkfifo(f.c_str(), 0600); }},
        Special{"LinkToEndlessDevice", [](const fs::path& f, const fs::path&) { fs::create_symlink("/dev/zero", f); }},
        Special{"LinkLoop", [](const fs::path& f, const fs::path&) { fs::create_symlink(f, f); }},
        Special{"DanglingLink",
                [](const fs::path& f, const fs::path& d) { fs::create_symlink(d / "nothing-here", f); }},
        Special{"SparseHugeFile",
                [](const fs::path& f, const fs::path&) {
                    { std::ofstream(f, std::ios::binary) << "<root><BBcode>no</BBcode></root>"; }
                    fs::resize_file(f, std::uintmax_t{4} << 30);
                }}),
    [](const ::testing::TestParamInfo<Special>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace velmora::prefsfaults
