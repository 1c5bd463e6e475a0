/*
 * Turns argv into a CommandLine in three passes. When the caller names reading-command usage,
 * takeCommand first removes the first reading command, with its number and month, from the
 * argument list. Each remaining argument must then be --help, --version or a Value option of the
 * Options table, written "--name=VALUE" or "--name VALUE". Settings not given are finally filled
 * from the supplied getenv, and given ones are copied into handedOn. A refusal writes to standard
 * error and sets exitStatus to 2, while help and version set it to the result of printing.
 */
#include "platform/command_line.hpp"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desk/roll_format.hpp"
#include "platform/system_calls.hpp"

#ifndef CALC_VERSION
// Used only when the build defines no version, and printed after the program name for --version.
#define CALC_VERSION "unknown"
#endif

namespace calc {

namespace {

// Gives 0 only when every byte is written and the flush succeeds; otherwise 1, which becomes the
// exit status of --help or --version.
int print(std::string_view text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}

// Adapts std::getenv to the const char* (*)(const char*) type readCommandLine takes, used when the
// caller passes no getenv.
const char* systemGetenv(const char* name) { return std::getenv(name); }

// The usage text is expected to end in its own newline, since the "Try" line follows it directly.
int refuse(std::string_view program, std::string_view why, std::string_view usage) {
    const std::string text = std::string(program) + ": " + std::string(why) + "\n" + std::string(usage) +
                             "Try '" + std::string(program) + " --help' for more.\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    return 2;
}

// A reading command's wrong arguments: its own usage, without the pointer to --help.
int refuseCommand(std::string_view program, std::string_view why, std::string_view usage) {
    const std::string text = std::string(program) + ": " + std::string(why) + "\n" + std::string(usage);
    std::fwrite(text.data(), 1, text.size(), stderr);
    return 2;
}

// Allows one to nine digits with no sign, so at most 999999999 and no overflow of long. "0" or
// "000" read as 0 and are refused, as is "12a"; number may be partly written on failure.
bool readNumber(std::string_view text, long& number) {
    if (text.empty() || text.size() > 9) return false;
    number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    return number > 0;
}

// Takes the first reading command and its arguments out of args. False when they are wrong (the
// status set).
bool takeCommand(std::vector<std::string_view>& args, CommandLine& line, std::string_view program,
                 std::string_view usage) {
    // The first argument matching a non-Value option is taken as the command, wherever it stands.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Option* found = nullptr;
        for (const Option& option : Options)
            if (option.reads != Reads::Value && args[i] == option.name) found = &option;
        if (found == nullptr) continue;
        ReadingCommand command;
        command.name = found->name;
        std::size_t taken = 1;
        // A missing or non-numeric next argument is refused with the command's "missing" text, for
        // example "--tape needs the number of a tape".
        if (found->reads == Reads::NumberAndMonth) {
            if (i + 1 >= args.size() || !readNumber(args[i + 1], command.number)) {
                line.exitStatus = refuseCommand(program, std::string(found->name) + " " + std::string(found->missing), usage);
                return false;
            }
            ++taken;
        }
        // A month is whatever follows that is not an option.
        if (i + taken < args.size() && (args[i + taken].empty() || args[i + taken][0] != '-')) {
            int year = 0;
            if (!readMonth(args[i + taken], year, command.month)) {
                line.exitStatus = refuseCommand(
                    program, "'" + withoutControlBytes(args[i + taken].substr(0, 40)) + "' is not a month written YYYY-MM",
                    usage);
                return false;
            }
            command.year = year;
            ++taken;
        }
        // Removes the command with its one to three arguments, so the option loop never sees them;
        // {"--tape", "5", "--print-folder=x"} leaves {"--print-folder=x"}.
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i + taken));
        line.command = command;
        return true;
    }
    // Having no reading command at all is not an error.
    return true;
}

}  // namespace

CommandLine readCommandLine(int argc, char** argv, std::string_view program, std::string_view help,
                            std::string_view usage, const char* (*getenv)(const char*), std::string_view commandsUsage) {
    CommandLine line;
    if (getenv == nullptr) getenv = systemGetenv;
    std::vector<std::string_view> args(argv + 1, argv + argc);
    // Without commandsUsage no command is taken, so "--tapes" reaches the option loop and is
    // refused as unknown.
    if (!commandsUsage.empty() && !takeCommand(args, line, program, commandsUsage)) return line;
    // Marks the table options set on the line, so the environment is skipped for them and only
    // they are handed on.
    bool given[std::size(Options)] = {};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Returns before later arguments are checked: "--help junk" exits 0, but "junk --version"
        // is refused because junk comes first.
        if (arg == "--help") {
            line.exitStatus = print(help);
            return line;
        }
        if (arg == "--version") {
            line.exitStatus = print(std::string(program) + " " + CALC_VERSION + "\n");
            return line;
        }
        bool known = false;
        for (std::size_t o = 0; o < std::size(Options) && !known; ++o) {
            const Option& option = Options[o];
            if (option.reads != Reads::Value) continue;
            std::optional<std::string_view> value;
            if (arg == option.name) {
                known = true;
                // The separate form takes the next argument whatever it is, so "--print-folder
                // --help" sets the folder to "--help". At the end of the arguments value stays
                // unset and is refused below.
                if (i + 1 < args.size()) value = args[++i];
            } else if (arg.size() > option.name.size() && arg.substr(0, option.name.size()) == option.name &&
                       arg[option.name.size()] == '=') {
                known = true;
                value = arg.substr(option.name.size() + 1);
            }
            if (!known) continue;
            // An empty value is refused like a missing one.
            if (!value || value->empty()) {
                line.exitStatus = refuse(program, std::string(option.name) + " " + std::string(option.missing), usage);
                return line;
            }
            // A later option overwrites an earlier one.
            line.settings.*option.value = std::string(*value);
            given[o] = true;
        }
        if (!known) {
            line.exitStatus = refuse(program, "unknown argument '" + withoutControlBytes(arg.substr(0, 200)) + "'", usage);
            return line;
        }
    }
    // handedOn follows table order, not argument order, and carries each setting's last value.
    for (std::size_t o = 0; o < std::size(Options); ++o) {
        const Option& option = Options[o];
        if (option.reads != Reads::Value) continue;
        std::string& value = line.settings.*option.value;
        if (given[o]) {
            line.handedOn.push_back(std::string(option.name) + "=" + value);
        } else if (const char* set = getenv(std::string(option.environment).c_str()); set != nullptr) {
            value = set;
        }
    }
    return line;
}

}  // namespace calc
