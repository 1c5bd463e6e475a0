#pragma once
// The two options both programs answer; any other argument is ignored.
#include <optional>
#include <string_view>

namespace calc {

// "--help" prints the help text, "--version" the program's name and version, both on
// standard output; the first of them on the command line wins. Returns the exit status
// when the program is to end at once, nothing when it is to run.
std::optional<int> answerCommandLine(int argc, char** argv, std::string_view program, std::string_view help);

}  // namespace calc
