#include "shell/roll_commands.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "console/file_path.hpp"
#include "desk/roll_format.hpp"
#include "platform/roll_file.hpp"
#include "platform/system_calls.hpp"

namespace calc {

namespace {

constexpr std::string_view CommandsUsage = "Usage: calcmain --tapes [YYYY-MM]\n       calcmain --tape N [YYYY-MM]\n";

}  // namespace

CalcmainLine readCalcmainLine(int argc, char** argv, const Clock& clock, std::string_view help, std::string_view usage,
                              const char* (*getenv)(const char*)) {
    CalcmainLine read;
    read.line = readCommandLine(argc, argv, "calcmain", help, usage, getenv, CommandsUsage);
    if (read.line.exitStatus || !read.line.command) return read;
    const ReadingCommand& given = *read.line.command;
    RollCommand command;
    command.list = given.name == "--tapes";
    command.number = given.number;
    if (given.year) {
        command.year = *given.year;
        command.month = given.month;
    } else {
        const Date today = clock.today();
        command.year = today.year;
        command.month = today.month;
    }
    read.reading = command;
    return read;
}

int runRollCommand(const RollCommand& command, const std::string& folder) {
    const std::string where = folder.empty() ? "." : folder;
    std::vector<KeptTape> tapes;
    const int error = readRoll(where, command.year, command.month, tapes);
    const std::string roll = withoutControlBytes(inFolder(where, rollFileName(command.year, command.month)));
    if (error != 0 && !(error == ENOENT && command.list)) {
        std::fprintf(stderr, "calcmain: %s: %s\n", roll.c_str(), error == ENOENT ? "no tapes kept" : std::strerror(error));
        return 1;
    }
    std::string out;
    if (command.list) {
        out = tapesListing(tapes);
    } else {
        out = tapeReprint(tapes, command.number);
        if (out.empty()) {
            std::fprintf(stderr, "calcmain: %s holds no tape %ld\n", roll.c_str(), command.number);
            return 1;
        }
    }
    const bool written = std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace calc
