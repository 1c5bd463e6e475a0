// libFuzzer's entry: FUZZ_ENTRY names the target's entry function (set by the build).
#include <cstddef>
#include <cstdint>

#include "fuzz/targets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FUZZ_ENTRY(calc::fuzz::Input(data, size));
    return 0;
}
