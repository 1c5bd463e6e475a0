#include "platform/command_line.hpp"

#include <cstdio>
#include <string>
#include <string_view>

#ifndef CALC_VERSION
#define CALC_VERSION "unknown"
#endif

namespace calc {

namespace {

int print(std::string_view text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

std::optional<int> answerCommandLine(int argc, char** argv, std::string_view program, std::string_view help) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") return print(help);
        if (arg == "--version") return print(std::string(program) + " " + CALC_VERSION + "\n");
    }
    return std::nullopt;
}

}  // namespace calc
