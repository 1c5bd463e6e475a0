#pragma once
// The command line both programs read: --help, --version and the settings of the table below,
// each of which may also come from the environment. Anything else is refused.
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

// A setting given as "--name=VALUE" or "--name VALUE", or else by the environment variable.
// The command line wins over the environment, and a later option over an earlier one.
struct SettingOption {
    std::string_view name;
    std::string_view environment;
    std::string Settings::*value;
};

inline constexpr SettingOption SettingOptions[] = {
    {"--print-folder", "VORTELLIBUS_PRINT_FOLDER", &Settings::printFolder},
    {"--keep-tapes", "VORTELLIBUS_KEEP_TAPES", &Settings::keepTapes},
};

struct CommandLine {
    // Set when the program is to end at once with this status.
    std::optional<int> exitStatus;
    Settings settings;
    // The settings given on the command line, as "--name=VALUE", for the program started next.
    std::vector<std::string> handedOn;
};

// "--help" prints the help text, "--version" the program's name and version, both on standard
// output; the first of them on the command line wins. An argument the table does not know, or
// a setting without its value, prints usage on standard error and gives status 2. getenv reads
// the environment (tests give their own).
CommandLine readCommandLine(int argc, char** argv, std::string_view program, std::string_view help,
                            std::string_view usage, const char* (*getenv)(const char*) = nullptr);

}  // namespace calc
