// Reading the roll back: calcmain --tapes and --tape N on a month of 2,000 full tapes (60
// amounts, a total and two printouts each), from the file on the disk to the text written out.
// The target is a tenth of a second for each. Run: build/bench/roll_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "desk/roll_format.hpp"
#include "desk/tape_printout.hpp"
#include "platform/roll_file.hpp"
#include "testsupport/temp_folder.hpp"

namespace {

using namespace calc;

constexpr int Tapes = 2000;

// The month's roll, in the text calcmain writes (made without the keeper's fsyncs, which
// would only make the set-up slow).
class Month {
public:
    Month() {
        std::string roll;
        for (int t = 0; t < Tapes; ++t) {
            const int minutes = t * 20;
            const Date day{2026, 12, 1 + minutes / (24 * 60)};
            roll += rollHeading(t + 1, begunText(day, TimeOfDay{minutes / 60 % 24, minutes % 60, 0}), "");
            for (int k = 1; k <= 60; ++k) roll += rollEntry(t + k * 1.25) + (k % TapeAmountsPerLine == 0 ? "\n" : "");
            roll += rollTotal(60 * t + 2287.5);
            roll += rollPrinted(day, "GROCERIES " + std::to_string(t));
            roll += rollPrinted(day, "COPY FOR THE FILE");
            roll += rollEnd(t + 1, true);
        }
        std::FILE* out = std::fopen((temp / rollFileName(2026, 12)).c_str(), "wb");
        if (out == nullptr || std::fwrite(roll.data(), 1, roll.size(), out) != roll.size() || std::fclose(out) != 0)
            std::abort();
        bytes = roll.size();
    }

    TempFolder temp{"roll_bench"};
    HeldFolder folder{temp.path().string()};
    std::size_t bytes = 0;
};

Month& month() {
    static Month m;
    return m;
}

void BM_ListTapes(benchmark::State& state) {
    Month& m = month();
    for (auto _ : state) {
        std::string listing = tapesListingHeading();
        int tapes = 0;
        RollReader reader([&](KeptTape& tape) {
            listing += tapesListingLine(tape);
            ++tapes;
        });
        readRollPieces(m.folder, 2026, 12, [&](std::string_view piece) { reader.read(piece); });
        reader.end();
        if (tapes != Tapes) state.SkipWithError("roll not read");
        benchmark::DoNotOptimize(listing.data());
    }
    state.counters["roll_bytes"] = static_cast<double>(m.bytes);
    state.SetLabel("--tapes, 2000 tapes");
}
BENCHMARK(BM_ListTapes)->Unit(benchmark::kMillisecond);

void BM_ReprintTape(benchmark::State& state) {
    Month& m = month();
    for (auto _ : state) {
        KeptTape wanted;
        RollReader reader([&](KeptTape& tape) {
            if (tape.number == Tapes / 2) wanted = tape;
        });
        readRollPieces(m.folder, 2026, 12, [&](std::string_view piece) { reader.read(piece); });
        reader.end();
        std::string printout = wanted.number == 0 ? std::string() : tapeReprint(wanted);
        if (printout.empty()) state.SkipWithError("no tape");
        benchmark::DoNotOptimize(printout.data());
    }
    state.counters["roll_bytes"] = static_cast<double>(m.bytes);
    state.SetLabel("--tape 1000, 2000 tapes");
}
BENCHMARK(BM_ReprintTape)->Unit(benchmark::kMillisecond);

}  // namespace
