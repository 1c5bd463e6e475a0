// Headless throughput: a whole 60-line tape typed from the main menu, totalled, printed to
// a port in memory, and the program left by QUIT, on the headless console. One item is one
// tape. Run: build/bench/headless_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "testsupport/desk_fixture.hpp"

namespace {

using namespace calc;

// Main menu choice 1, sixty amounts (the sixtieth totals the tape), print with a label,
// back to the main menu and QUIT. The sub menu empties the type-ahead, so its answers
// wait for it.
std::string tapeScript() {
    std::string script = "1{Enter}";
    for (int k = 1; k <= 60; ++k) script += std::to_string(1000 + 37 * k) + "{Enter}";
    return script + "{Wait}5{Enter}MONTHLY TAPE{Enter}{Wait}4{Enter}5{Enter}";
}

// calcmain on the headless console from the main menu, the colour monitor's pairs in force.
struct TapeRun : TestDesk {
    explicit TapeRun(const std::string& script) : TestDesk(script) {}
    // True when the program ended by QUIT.
    bool run() { return runFrom(Screen::MainMenu); }
};

void HeadlessTape(benchmark::State& state) {
    const std::string script = tapeScript();
    {
        // The replay must really print the whole tape and end by QUIT.
        TapeRun check(script);
        const bool quit = check.run();
        const std::string total = "TOTAL:       $1,277.10";
        if (!quit || check.printer.printouts != 1 || check.printer.bytes.find(total) == std::string::npos ||
            check.printer.bytes.rfind("MONTHLY TAPE\r\n", 0) != 0 || check.hc.device.keysLeft() != 0) {
            state.SkipWithError("the tape did not replay as expected");
            return;
        }
    }
    for (auto _ : state) {
        TapeRun run(script);
        benchmark::DoNotOptimize(run.run());
        benchmark::DoNotOptimize(run.printer.bytes.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("tapes/s = items_per_second");
}
BENCHMARK(HeadlessTape);

}  // namespace
