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

int refuse(const std::string& why) {
    const std::string text = "calcmain: " + why +
                             "\nUsage: calcmain --tapes [YYYY-MM]\n       calcmain --tape N [YYYY-MM]\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    return 2;
}

bool readNumber(std::string_view text, long& number) {
    if (text.empty() || text.size() > 9) return false;
    number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    return number > 0;
}

void drop(int& argc, char** argv, int at, int count) {
    for (int i = at; i + count <= argc; ++i) argv[i] = argv[i + count];
    argc -= count;
}

}  // namespace

std::optional<RollCommand> takeRollCommand(int& argc, char** argv, const Clock& clock, int* status) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg != "--tapes" && arg != "--tape") continue;
        RollCommand command;
        command.list = arg == "--tapes";
        const Date today = clock.today();
        command.year = today.year;
        command.month = today.month;
        int taken = 1;
        if (!command.list) {
            if (i + 1 >= argc || !readNumber(argv[i + 1], command.number)) {
                *status = refuse("--tape needs the number of a tape");
                return std::nullopt;
            }
            ++taken;
        }
        if (i + taken < argc && argv[i + taken][0] != '-') {
            if (!readMonth(argv[i + taken], command.year, command.month)) {
                *status = refuse("'" + withoutControlBytes(std::string_view(argv[i + taken]).substr(0, 40)) +
                                 "' is not a month written YYYY-MM");
                return std::nullopt;
            }
            ++taken;
        }
        drop(argc, argv, i, taken);
        return command;
    }
    return std::nullopt;
}

CalcmainLine readCalcmainLine(int argc, char** argv, const Clock& clock, std::string_view help, std::string_view usage,
                              const char* (*getenv)(const char*)) {
    CalcmainLine read;
    int refused = 0;
    read.reading = takeRollCommand(argc, argv, clock, &refused);
    if (refused != 0) {
        read.line.exitStatus = refused;
        return read;
    }
    read.line = readCommandLine(argc, argv, "calcmain", help, usage, getenv);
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
