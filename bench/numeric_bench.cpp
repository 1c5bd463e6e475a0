// numericValue and formatPicture run on every typed amount and every amount shown.
// Each benchmark also reports the heap allocations per call: numericValue makes none,
// formatPicture at most the one of its result (none for a result that fits the string's
// own small buffer).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "console/amount.hpp"
#include "console/number.hpp"

namespace {

std::atomic<long> allocations{0};

}  // namespace

// Out of line, so that the compiler does not pair the malloc and free of these with
// the new and delete of their callers.
[[gnu::noinline]] void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

void countAllocations(benchmark::State& state, long before) {
    const long made = allocations.load() - before;
    state.counters["allocs/call"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
}

const char* const typedTexts[] = {"150", "  12.34xyz", "-123456789012.25", "1.5E-10", "&HFFFF", "abc", "123456789012345678"};

void BM_numericValue(benchmark::State& state) {
    const char* text = typedTexts[state.range(0)];
    const long before = allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(calc::numericValue(text));
    }
    countAllocations(state, before);
    state.SetLabel(text);
}
BENCHMARK(BM_numericValue)->DenseRange(0, 6);

void BM_formatPicture(benchmark::State& state) {
    static const double values[] = {1.5, -3.456, 123456789, 12345678.9, 99999.995, 123456789012.5};
    const double value = values[state.range(0)];
    const long before = allocations.load();
    for (auto _ : state) {
        std::string text = calc::formatPicture(value, "###,###,###.##");
        benchmark::DoNotOptimize(text.data());
    }
    countAllocations(state, before);
    state.SetLabel(calc::formatPicture(value, "###,###,###.##"));
}
BENCHMARK(BM_formatPicture)->DenseRange(0, 5);

}  // namespace
