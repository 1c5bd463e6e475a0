#pragma once
// calcmain's reading commands, which read the roll of kept tapes and need no terminal:
//   --tapes [MONTH]     lists the tapes kept in the month (YYYY-MM; the current one by default)
//   --tape N [MONTH]    writes tape N to standard output, laid out as its printout
#include <optional>
#include <string>
#include <string_view>

#include "desk/clock.hpp"
#include "platform/command_line.hpp"

namespace calc {

struct RollCommand {
    bool list = true;   // --tapes; otherwise --tape N
    long number = 0;
    int year = 0;
    int month = 0;
};

// calcmain's command line: a reading command, if one is given, and the settings.
struct CalcmainLine {
    CommandLine line;
    std::optional<RollCommand> reading;
};

// Reads calcmain's command line. A reading command is looked for first, anywhere on the line;
// wrong arguments of it give status 2 with the commands' usage on standard error. The rest is
// read as readCommandLine reads it. The clock is asked for the month only when a command is
// found.
CalcmainLine readCalcmainLine(int argc, char** argv, const Clock& clock, std::string_view help, std::string_view usage,
                              const char* (*getenv)(const char*) = nullptr);

// Runs the command on the roll in folder (the current folder when empty): the status to end with.
int runRollCommand(const RollCommand& command, const std::string& folder);

}  // namespace calc
