// The kept tapes on large rolls, each case in a process of its own, with its time and its peak
// resident memory (wait4's maxrss):
//   first amount  a tape's first amount when the roll ends in 40 MB without a heading
//   close         closing that tape: its block added after the 40 MB
//   --tapes       calcmain --tapes on a roll of 100 MB
//   --tape N      calcmain --tape N on a roll of 100 MB (a tape in its middle)
// Goals: the first amount within 0.1 s, a close in proportion to what it reads, peak RSS under
// 10 MB. Run: build/bench/roll_large_bench build/calcmain
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "desk/roll_format.hpp"
#include "desk/tape_roll.hpp"
#include "platform/roll_file.hpp"
#include "testsupport/fixed_clock.hpp"
#include "testsupport/temp_folder.hpp"

namespace {

using namespace calc;
using Steady = std::chrono::steady_clock;

constexpr std::size_t Mega = 1 << 20;

// Writes the roll a piece at a time, so that this process stays small before it forks.
template <typename Piece>
std::size_t writeRoll(const std::string& path, std::size_t bytes, Piece piece) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) std::abort();
    std::size_t written = 0;
    for (long n = 1; written < bytes; ++n) {
        const std::string text = piece(n);
        if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) std::abort();
        written += text.size();
    }
    if (std::fclose(out) != 0) std::abort();
    return written;
}

std::string fullTape(long n) {
    std::string tape = rollHeading(n, "12-01-2026 08:00:00", "1234-1765618867-" + std::to_string(n));
    for (int k = 1; k <= 60; ++k) tape += rollEntry(static_cast<double>(n % 1000) + k * 1.25) + (k % 5 == 0 ? "\n" : "");
    return tape + rollTotal(2287.5) + rollPrinted(Date{2026, 12, 1}, "GROCERIES " + std::to_string(n)) + rollEnd(n, true);
}

// Runs the case in a child process: its seconds (as the child measured them) and peak RSS in KiB.
void measure(const char* name, const std::function<double()>& run) {
    int pipes[2];
    if (::pipe(pipes) != 0) std::abort();
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipes[0]);
        const double seconds = run();
        std::fflush(stdout);
        if (::write(pipes[1], &seconds, sizeof seconds) != sizeof seconds) ::_exit(2);
        ::_exit(0);
    }
    ::close(pipes[1]);
    double seconds = -1;
    if (::read(pipes[0], &seconds, sizeof seconds) != sizeof seconds) seconds = -1;
    ::close(pipes[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    std::printf("%-34s %9.4f s  peak RSS %6ld KiB%s\n", name, seconds, usage.ru_maxrss,
                WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "  (failed)");
}

// calcmain with the arguments, its output thrown away: its wall time.
double runProgram(const std::string& calcmain, const std::vector<std::string>& args) {
    std::fflush(stdout);
    const auto start = Steady::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        std::vector<char*> argv{const_cast<char*>(calcmain.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(calcmain.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
    std::printf("  (calcmain itself: status %d, peak RSS %ld KiB)\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                usage.ru_maxrss);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: roll_large_bench CALCMAIN\n");
        return 2;
    }
    const std::string calcmain = argv[1];
    const FixedClock clock{Date{2026, 12, 13}, TimeOfDay{9, 41, 7}};

    // Each case on a roll of its own: a close adds a block, which the next case must not find.
    const TempFolder first("roll_large_bench"), closing("roll_large_bench");
    std::size_t tail = 0;
    for (const TempFolder* folder : {&first, &closing})
        tail = writeRoll((*folder / rollFileName(2026, 12)).string(), 40 * Mega,
                         [](long n) { return n == 1 ? fullTape(1) : std::string(99, 'x') + "\n"; });
    std::printf("roll ending in %zu bytes without a heading\n", tail);
    measure("first amount", [&] {
        HeldFolder folder(first.path().string());
        RollFile store(folder);
        RollKeeper keeper(store, clock);
        const auto start = Steady::now();
        keeper.entry(1.5);
        return std::chrono::duration<double>(Steady::now() - start).count();
    });
    measure("close (its block added)", [&] {
        HeldFolder folder(closing.path().string());
        RollFile store(folder);
        RollKeeper keeper(store, clock);
        keeper.entry(1.5);
        keeper.total(1.5);
        const auto start = Steady::now();
        keeper.finish();
        return std::chrono::duration<double>(Steady::now() - start).count();
    });

    const TempFolder large("roll_large_bench");
    long tapes = 0;
    const std::size_t size = writeRoll((large / rollFileName(2026, 12)).string(), 100 * Mega, [&](long n) {
        tapes = n;
        return fullTape(n);
    });
    std::printf("roll of %zu bytes, %ld tapes\n", size, tapes);
    const std::string keep = "--keep-tapes=" + large.path().string();
    measure("calcmain --tapes", [&] { return runProgram(calcmain, {"--tapes", "2026-12", keep}); });
    measure("calcmain --tape N", [&] { return runProgram(calcmain, {"--tape", std::to_string(tapes / 2), "2026-12", keep}); });
    return 0;
}
