#include "platform/command_line.hpp"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system_calls.hpp"

#ifndef CALC_VERSION
#define CALC_VERSION "unknown"
#endif

namespace calc {

namespace {

int print(std::string_view text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}

const char* systemGetenv(const char* name) { return std::getenv(name); }

int refuse(std::string_view program, std::string_view why, std::string_view usage) {
    const std::string text = std::string(program) + ": " + std::string(why) + "\n" + std::string(usage) +
                             "Try '" + std::string(program) + " --help' for more.\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    return 2;
}

}  // namespace

CommandLine readCommandLine(int argc, char** argv, std::string_view program, std::string_view help,
                            std::string_view usage, const char* (*getenv)(const char*)) {
    CommandLine line;
    if (getenv == nullptr) getenv = systemGetenv;
    bool given[std::size(SettingOptions)] = {};
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            line.exitStatus = print(help);
            return line;
        }
        if (arg == "--version") {
            line.exitStatus = print(std::string(program) + " " + CALC_VERSION + "\n");
            return line;
        }
        bool known = false;
        for (std::size_t o = 0; o < std::size(SettingOptions) && !known; ++o) {
            const SettingOption& option = SettingOptions[o];
            std::optional<std::string_view> value;
            if (arg == option.name) {
                known = true;
                if (i + 1 < argc) value = argv[++i];
            } else if (arg.size() > option.name.size() && arg.substr(0, option.name.size()) == option.name &&
                       arg[option.name.size()] == '=') {
                known = true;
                value = arg.substr(option.name.size() + 1);
            }
            if (!known) continue;
            if (!value || value->empty()) {
                line.exitStatus = refuse(program, std::string(option.name) + " needs a value", usage);
                return line;
            }
            line.settings.*option.value = std::string(*value);
            given[o] = true;
        }
        if (!known) {
            line.exitStatus = refuse(program, "unknown argument '" + withoutControlBytes(arg.substr(0, 200)) + "'", usage);
            return line;
        }
    }
    for (std::size_t o = 0; o < std::size(SettingOptions); ++o) {
        const SettingOption& option = SettingOptions[o];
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
