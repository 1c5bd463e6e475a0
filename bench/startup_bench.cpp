// calcmain's start-up: the time from exec to the first drawn main menu in a pseudo-terminal,
// and the peak memory of the process. Run: build/bench/startup_bench (after building calcmain).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#ifndef CALCMAIN_PATH
#error "CALCMAIN_PATH must name the built calcmain"
#endif

namespace {

// Makes one temporary work folder per process, on first call, and writes INST.DAT into it; every
// round's child starts calcmain there.
std::filesystem::path workFolder() {
    static const std::filesystem::path folder = [] {
        char name[] = "/tmp/calc-startup-XXXXXX";
        std::filesystem::path p = mkdtemp(name);
        std::ofstream(p / "INST.DAT", std::ios::binary) << " 0 \r\n 9 \r\n 4 \r\n 7 \r\n 15 \r\n 9 \r\n 19 \r\n 9 \r\n 0 \r\n";
        return p;
    }();
    return folder;
}

// Reads from the terminal until the text appears; false on end of output.
bool readUntil(int fd, const std::string& text, std::string& seen) {
    char buf[4096];
    // `seen` keeps everything read so far, so a mark split across two reads is still found.
    while (seen.find(text) == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        // Waits at most 5 s per read; a timeout or poll error ends the search as a failure.
        if (poll(&p, 1, 5000) <= 0) return false;
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        seen.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

void StartUpToMainMenu(benchmark::State& state) {
    long peakKb = 0;
    for (auto _ : state) {
        winsize size{25, 80, 0, 0};
        int master = -1;
        // Timed from before forkpty, so the figure includes the fork and the exec.
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
        if (pid == 0) {
            if (chdir(workFolder().c_str()) != 0) _exit(126);
            setenv("TERM", "xterm-256color", 1);
            execl(CALCMAIN_PATH, "calcmain", static_cast<char*>(nullptr));
            _exit(127);
        }
        std::string seen;
        const bool drawn = readUntil(master, "Main Menu", seen);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // Only exec-to-main-menu is reported; quitting and reaping below fall outside the manual
        // time.
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        if (!drawn) state.SkipWithError("no main menu");
        (void)!write(master, "5\r", 2);
        std::string rest;
        // Reads until the program leaves the alternate screen, so wait4 below does not block on a
        // live child.
        readUntil(master, "\x1b[?1049l", rest);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        // Keeps the largest ru_maxrss, in kilobytes, over all rounds.
        peakKb = std::max(peakKb, usage.ru_maxrss);
        close(master);
    }
    state.counters["peak_rss_kB"] = static_cast<double>(peakKb);
}
BENCHMARK(StartUpToMainMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
