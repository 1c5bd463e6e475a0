/*
 * Checks readCalcmainLine on many command lines. It checks the reading command, number and month
 * that come out, and the settings read beside them. It also checks the exact status, standard
 * output and standard error of every refusal, help and version. Each line runs against a fixed
 * clock and an empty environment unless a case supplies one.
 */
#include "shell/roll_commands.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/fixed_clock.hpp"

namespace calc {
namespace {

// Leaves every variable unset, so the real environment cannot change the results.
const char* noEnvironment(const char*) { return nullptr; }

// Sets only the keep-tapes variable, to check that it fills in the folder when no option does.
const char* tapesInEnvironment(const char* name) {
    return std::strcmp(name, "VORTELLIBUS_KEEP_TAPES") == 0 ? "/env/tapes" : nullptr;
}

const std::string Usage = "Usage: calcmain [options]\n";
const std::string TryHelp = "Try 'calcmain --help' for more.\n";
// Must match the commands' own usage word for word, since refusals of their arguments end with it.
const std::string CommandsUsage = "Usage: calcmain --tapes [YYYY-MM]\n       calcmain --tape N [YYYY-MM]\n";

struct Answer {
    CalcmainLine read;
    std::string out;
    std::string err;
};

// Builds a null-ended argv whose first entry is the program name; argc leaves the null out. The
// clock is fixed on 2026-07-14, so a command without a month reads 2026-07. Both output streams
// are captured around the call.
Answer read(const std::vector<std::string>& args, const char* (*getenv)(const char*) = noEnvironment) {
    std::vector<std::string> copies = args;
    std::vector<char*> argv{const_cast<char*>("calcmain")};
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    const FixedClock clock(Date{2026, 7, 14});
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Answer answer;
    answer.read = readCalcmainLine(static_cast<int>(argv.size() - 1), argv.data(), clock, "help text\n", Usage, getenv);
    answer.err = testing::internal::GetCapturedStderr();
    answer.out = testing::internal::GetCapturedStdout();
    return answer;
}

std::string said(const std::vector<std::string>& args) {
    std::string text;
    // Brackets around each argument make an empty one visible in a failure message.
    for (const auto& a : args) text += "[" + a + "]";
    return text;
}

// The reading commands, their month and number, and the settings read beside them.
TEST(RollCommandsTest, ReadsTheCommandsAndTheSettingsBesideThem) {
    struct Case {
        std::vector<std::string> args;
        bool list;
        long number;
        int year, month;
        std::string keepTapes, printFolder;
    };
    // Leading zeros are dropped (007 gives 7), nine digits are accepted, and --tapes carries
    // number 0.
    const std::vector<Case> cases = {
        {{"--tapes"}, true, 0, 2026, 7, "", ""},
        {{"--tapes", "2025-12"}, true, 0, 2025, 12, "", ""},
        {{"--tape", "7"}, false, 7, 2026, 7, "", ""},
        {{"--tape", "007", "2026-01"}, false, 7, 2026, 1, "", ""},
        {{"--tape", "999999999"}, false, 999999999, 2026, 7, "", ""},
        {{"--tapes", "--keep-tapes=x"}, true, 0, 2026, 7, "x", ""},
        {{"--keep-tapes", "k", "--tape", "2", "2026-02"}, false, 2, 2026, 2, "k", ""},
        // The command and its arguments are taken out first: what is left is read as settings.
        {{"--print-folder", "--tape", "3", "2026-03", "p"}, false, 3, 2026, 3, "", "p"},
    };
    for (const Case& c : cases) {
        const Answer run = read(c.args);
        EXPECT_EQ(run.read.line.exitStatus, std::nullopt) << said(c.args) << run.err;
        ASSERT_TRUE(run.read.reading) << said(c.args);
        EXPECT_EQ(run.read.reading->list, c.list) << said(c.args);
        EXPECT_EQ(run.read.reading->number, c.number) << said(c.args);
        EXPECT_EQ(run.read.reading->year, c.year) << said(c.args);
        EXPECT_EQ(run.read.reading->month, c.month) << said(c.args);
        EXPECT_EQ(run.read.line.settings.keepTapes, c.keepTapes) << said(c.args);
        EXPECT_EQ(run.read.line.settings.printFolder, c.printFolder) << said(c.args);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
    }
    // With no option given, the environment supplies the keeping folder.
    const Answer environment = read({"--tape", "1"}, tapesInEnvironment);
    ASSERT_TRUE(environment.read.reading);
    EXPECT_EQ(environment.read.line.settings.keepTapes, "/env/tapes");
    // Without a reading command the settings are still read and no status is set.
    const Answer none = read({"--keep-tapes=x"});
    EXPECT_FALSE(none.read.reading);
    EXPECT_EQ(none.read.line.exitStatus, std::nullopt);
    EXPECT_EQ(none.read.line.settings.keepTapes, "x");
}

// Every refusal and early end, word for word: the commands' own usage when their arguments are
// wrong, the program's usage for anything else.
TEST(RollCommandsTest, RefusesAndAnswersWordForWord) {
    // An error in the command's arguments is reported first, even before --help or an unknown
    // argument elsewhere on the line. A second command, or anything after the month, is left to
    // the general reader, which calls it an unknown argument.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
    // Zero, negative, empty, non-numeric and ten-digit numbers, and an option in the number's
    // place, all get this one message.
    const std::string noNumber = "calcmain: --tape needs the number of a tape\n" + CommandsUsage;
    const std::vector<Case> cases = {
        {{"--tape"}, 2, "", noNumber},
        {{"--tape", "x"}, 2, "", noNumber},
        {{"--tape", "0"}, 2, "", noNumber},
        {{"--tape", "-1"}, 2, "", noNumber},
        {{"--tape", "1234567890"}, 2, "", noNumber},
        {{"--tape", ""}, 2, "", noNumber},
        {{"--tape", "--help"}, 2, "", noNumber},
        {{"--bogus", "--tape", "x"}, 2, "", noNumber},
        {{"--tapes", "2026-13"}, 2, "", "calcmain: '2026-13' is not a month written YYYY-MM\n" + CommandsUsage},
        {{"--tapes", ""}, 2, "", "calcmain: '' is not a month written YYYY-MM\n" + CommandsUsage},
        {{"--tape", "1", "extra"}, 2, "", "calcmain: 'extra' is not a month written YYYY-MM\n" + CommandsUsage},
        {{"--tapes", "\x1b[2J"}, 2, "", "calcmain: '\\x1b[2J' is not a month written YYYY-MM\n" + CommandsUsage},
        {{"--tapes", std::string(50, '9')}, 2, "",
         "calcmain: '" + std::string(40, '9') + "' is not a month written YYYY-MM\n" + CommandsUsage},
        {{"--tapes", "--tape", "1"}, 2, "", "calcmain: unknown argument '--tape'\n" + Usage + TryHelp},
        {{"--tape", "1", "2026-01", "extra"}, 2, "", "calcmain: unknown argument 'extra'\n" + Usage + TryHelp},
        {{"--keep-tapes", "--tapes"}, 2, "", "calcmain: --keep-tapes needs a value\n" + Usage + TryHelp},
        {{"--tapes", "--keep-tapes="}, 2, "", "calcmain: --keep-tapes needs a value\n" + Usage + TryHelp},
        {{"--help", "--tape", "3"}, 0, "help text\n", ""},
        {{"--tapes", "--help"}, 0, "help text\n", ""},
        {{"--help", "--tapes", "2026-13"}, 2, "", "calcmain: '2026-13' is not a month written YYYY-MM\n" + CommandsUsage},
    };
    // A control byte in the month comes back escaped, and a 50-digit month is cut to its first 40
    // digits in the message.
    for (const Case& c : cases) {
        const Answer run = read(c.args);
        EXPECT_EQ(run.read.line.exitStatus, c.status) << said(c.args);
        EXPECT_EQ(run.out, c.out) << said(c.args);
        EXPECT_EQ(run.err, c.err) << said(c.args);
    }
    // --version wins over a well-formed command, ending with status 0 and a line that starts with
    // the program name.
    const Answer version = read({"--version", "--tapes"});
    EXPECT_EQ(version.read.line.exitStatus, 0);
    EXPECT_EQ(version.out.rfind("calcmain ", 0), 0u) << version.out;
}

}  // namespace
}  // namespace calc
