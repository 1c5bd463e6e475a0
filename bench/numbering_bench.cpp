// Numbering printouts filed into a folder: a print into an empty folder, a run's first print
// into a folder of 200,000 earlier printouts (one pass over the folder finds the number after
// the highest) and a later print there (numbered on from the last one filed, no pass). The
// target: a later print at most twice the empty folder's time. Run: build/bench/numbering_bench
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/folder_port.hpp"
#include "platform/held_folder.hpp"
#include "testsupport/temp_folder.hpp"

namespace {

using namespace calc;

constexpr long Earlier = 200'000;
const std::string Printout = "GROCERIES\r\n\r\n          1.50         25.00\r\n\r\nTOTAL:          $26.50\r\n";

// A folder holding the earlier printouts (empty files: their number is all that counts).
struct Planted {
    explicit Planted(long count) {
        for (long n = 1; n <= count; ++n) {
            const std::string name = (temp.path() / ("printout-" + std::to_string(n) + ".txt")).string();
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) std::abort();
            ::close(fd);
        }
    }
    TempFolder temp{"numbering_bench"};
};

Planted& crowded() {
    static Planted folder(Earlier);
    return folder;
}

void print(FolderPort& port) {
    if (port.beginPrintout() != 0) std::abort();
    for (const char c : Printout) port.send(static_cast<std::uint8_t>(c));
    if (port.endPrintout() != 0) std::abort();
}

// Removes the printout just filed, so that the folder keeps its size from one round to the next.
void removeLast(const Planted& folder, long number) {
    ::unlink((folder.temp.path() / ("printout-" + std::to_string(number) + ".txt")).c_str());
}

void EmptyFolderPrint(benchmark::State& state) {
    Planted empty(0);
    HeldFolder held(empty.temp.path().string());
    FolderPort port(held);
    print(port);
    long filed = 1;
    for (auto _ : state) {
        print(port);
        ++filed;
        state.PauseTiming();
        removeLast(empty, filed);
        state.ResumeTiming();
    }
    state.SetLabel("a print into an empty folder");
}
BENCHMARK(EmptyFolderPrint)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Each round a new run: its first print reads the whole folder once.
void FirstPrintAmong200000(benchmark::State& state) {
    Planted& folder = crowded();
    for (auto _ : state) {
        HeldFolder held(folder.temp.path().string());
        FolderPort port(held);
        print(port);
        state.PauseTiming();
        removeLast(folder, Earlier + 1);
        state.ResumeTiming();
    }
    state.SetLabel("a run's first print among 200,000 printouts");
}
BENCHMARK(FirstPrintAmong200000)->Unit(benchmark::kMicrosecond)->UseRealTime();

void LaterPrintAmong200000(benchmark::State& state) {
    Planted& folder = crowded();
    HeldFolder held(folder.temp.path().string());
    FolderPort port(held);
    print(port);
    long filed = Earlier + 1;
    for (auto _ : state) {
        print(port);
        ++filed;
        state.PauseTiming();
        removeLast(folder, filed);
        state.ResumeTiming();
    }
    removeLast(folder, Earlier + 1);
    state.SetLabel("a later print among 200,000 printouts");
}
BENCHMARK(LaterPrintAmong200000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
