#pragma once
// The command line both programs read: --help, --version and the settings of the table below,
// each of which may also come from the environment, and calcmain's reading commands of the same
// table. Anything else is refused.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace calc {

// What the command line and the environment set; empty when not set.
struct Settings {
    std::string printFolder;  // print into this folder instead of through the print server
    std::string keepTapes;    // keep every tape in the roll of this folder
};

// What an option of the table reads after its name.
enum class Reads {
    Value,           // a setting: "--name=VALUE" or "--name VALUE"
    Month,           // a reading command: [YYYY-MM]
    NumberAndMonth,  // a reading command: N [YYYY-MM]
};

// The one table of options. A setting may also come from its environment variable; the command
// line wins over the environment, and a later option over an earlier one. A reading command
// (one a line, looked for before anything else) is known only to a program that says so.
struct Option {
    std::string_view name;
    Reads reads;
    std::string_view missing;  // what is said when its value or number is not there
    std::string_view environment = {};
    std::string Settings::*value = nullptr;
};

inline constexpr Option Options[] = {
    {"--print-folder", Reads::Value, "needs a value", "VORTELLIBUS_PRINT_FOLDER", &Settings::printFolder},
    {"--keep-tapes", Reads::Value, "needs a value", "VORTELLIBUS_KEEP_TAPES", &Settings::keepTapes},
    {"--tapes", Reads::Month, {}},
    {"--tape", Reads::NumberAndMonth, "needs the number of a tape"},
};

// A reading command found on the command line.
struct ReadingCommand {
    std::string_view name;
    long number = 0;          // N, from 1 to 999999999
    std::optional<int> year;  // with the month, when given
    int month = 0;
};

struct CommandLine {
    // Set when the program is to end at once with this status.
    std::optional<int> exitStatus;
    Settings settings;
    std::optional<ReadingCommand> command;
    // The settings given on the command line, as "--name=VALUE", for the program started next.
    std::vector<std::string> handedOn;
};

// "--help" prints the help text, "--version" the program's name and version, both on standard
// output; the first of them on the command line wins. An argument the table does not know, or
// a setting without its value, prints usage on standard error and gives status 2. getenv reads
// the environment (tests give their own). A program with reading commands names their usage:
// the first of them is taken out of the line, with its number and month, before the rest is
// read, and when these are wrong their usage is said and the status is 2.
CommandLine readCommandLine(int argc, char** argv, std::string_view program, std::string_view help,
                            std::string_view usage, const char* (*getenv)(const char*) = nullptr,
                            std::string_view commandsUsage = {});

}  // namespace calc
