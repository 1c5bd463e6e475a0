#pragma once
// The entry functions of the fuzz targets. libFuzzer calls one of them for every input it
// makes up (fuzz_main.cpp); the replay test calls them with every kept input. An invariant
// that does not hold throws Broken, which nothing in the system catches.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace calc::fuzz {

using Input = std::span<const std::uint8_t>;

struct Broken : std::logic_error {
    explicit Broken(const std::string& what) : std::logic_error("invariant broken: " + what) {}
};

inline void expect(bool holds, std::string_view what) {
    if (!holds) throw Broken(std::string(what));
}

// numericValue, stripCommas and plainNumberText on arbitrary text.
void numberTarget(Input input);
// formatPicture with a stored value and a picture, both taken from the input.
void pictureTarget(Input input);
// The colour file reader on arbitrary file bytes, then calcmain starting up with that file.
void colourFileTarget(Input input);
// Arbitrary bytes as keys driven into the whole headless calcmain.
void keyStreamTarget(Input input);

struct Target {
    std::string_view name;  // the folder of its corpus and regressions
    void (*run)(Input);
};

inline constexpr Target Targets[] = {
    {"number", numberTarget},
    {"picture", pictureTarget},
    {"colour_file", colourFileTarget},
    {"key_stream", keyStreamTarget},
};

}  // namespace calc::fuzz
