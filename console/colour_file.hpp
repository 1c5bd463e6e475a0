#pragma once
// The colour scheme file "INST.DAT": nine numbers, one per line, each written as its plain
// number text and CR LF. The launcher writes it; calcmain reads the first eight.
#include <array>
#include <string>

#include "console/byte_source.hpp"

namespace calc {

inline constexpr const char* ColourFileName = "INST.DAT";

using ColourSet = std::array<int, 8>;  // notice fg/bg, highlight fg/bg, normal fg/bg, spare fg/bg

inline constexpr ColourSet colourMonitorSet{0, 9, 4, 7, 15, 9, 19, 9};
inline constexpr ColourSet monochromeSet{7, 0, 0, 7, 15, 0, 31, 0};
inline constexpr int ninthValue = 0;

// The exact bytes of a file holding the set and the ninth value (47 bytes for either set).
std::string colourFileBytes(const ColourSet& set);

// One number read from a file by the file-number reading rule; the reader keeps its place.
class NumberReader {
public:
    explicit NumberReader(std::string bytes) : bytes_(std::move(bytes)) {}
    // Reads an open file a piece at a time, so a long file is never held whole.
    explicit NumberReader(ByteSource& file) : file_(&file) {}
    // Raises 62 when the end of the file comes before any other character.
    double next();

private:
    // The byte at the reading place, or -1 at the end of the file.
    int peek();
    // Moves the reading place one byte on.
    void skip();

    std::string bytes_;
    std::size_t pos_ = 0;
    ByteSource* file_ = nullptr;
};

// Reads the eight colour numbers of the open colour file into values (held as 32-bit floats).
// Raises 62 when the file ends early; numbers read before the error keep their place in
// values, the others are left as they were.
void readColourNumbers(ByteSource& file, std::array<float, 8>& values);

}  // namespace calc
