#include "platform/command_line.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace calc {
namespace {

// Stands in for an environment where no variable is set.
const char* noEnvironment(const char*) { return nullptr; }

const char* folderInEnvironment(const char* name) {
    return std::strcmp(name, "VORTELLIBUS_PRINT_FOLDER") == 0 ? "/env/folder" : nullptr;
}

// VORTELLIBUS_PRINT_FOLDER is set but empty, which must leave the folder empty and hand nothing
// on.
const char* emptyInEnvironment(const char* name) {
    return std::strcmp(name, "VORTELLIBUS_PRINT_FOLDER") == 0 ? "" : nullptr;
}

struct Answer {
    CommandLine line;
    std::string out;
    std::string err;
};

// Builds argv as the system does: "calcmain" first and a terminating null that argc leaves out.
// commandsUsage stays empty.
Answer read(const std::vector<std::string>& args, const char* (*getenv)(const char*) = noEnvironment) {
    std::vector<char*> argv{const_cast<char*>("calcmain")};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Answer answer;
    answer.line = readCommandLine(static_cast<int>(argv.size() - 1), argv.data(), "calcmain", "help text\n",
                               "Usage: calcmain [options]\n", getenv);
    answer.err = testing::internal::GetCapturedStderr();
    answer.out = testing::internal::GetCapturedStdout();
    return answer;
}

TEST(CommandLineTest, AnswersHelpAndVersionTheFirstOfThemWins) {
    // The expected --version line is the program name, a space, CALC_TEST_VERSION and a newline.
    const std::string version = std::string("calcmain ") + CALC_TEST_VERSION + "\n";
    struct Case {
        std::vector<std::string> args;
        std::optional<int> status;
        std::string output;
    };
    // No arguments give no exit status and no output, and a valid setting before --version does
    // not stop it.
    const std::vector<Case> cases = {
        {{}, std::nullopt, ""},
        {{"--help"}, 0, "help text\n"},
        {{"--version", "--help"}, 0, version},
        {{"--help", "--version"}, 0, "help text\n"},
        {{"--print-folder=x", "--version"}, 0, version},
    };
    for (const auto& c : cases) {
        const Answer run = read(c.args);
        EXPECT_EQ(run.line.exitStatus, c.status) << c.args.size();
        EXPECT_EQ(run.out, c.output);
        EXPECT_EQ(run.err, "");
    }
}

// A misspelt option must not let the program print somewhere the user did not mean.
TEST(CommandLineTest, RefusesWhatItDoesNotKnowWithUsageAndStatusTwo) {
    // "--print-folder" alone, with "=" or with "" lacks a value. "--print-folders=x" is no prefix
    // match, and "junk" is refused before "--version" is reached.
    const std::vector<std::vector<std::string>> cases = {
        {"-x"}, {"INST.DAT"}, {"--colour"}, {"-h"}, {"--HELP"}, {"--print-folders=x"}, {"--print-folder"},
        {"--print-folder="}, {"--print-folder", ""}, {"junk", "--version"}, {"--print"}, {"--"},
        // The reading commands belong to a program that says it has them.
        {"--tapes"}, {"--tape", "1"},
    };
    // Each refusal must leave standard output empty, and standard error must start with "calcmain:
    // " and contain the usage.
    for (const auto& args : cases) {
        const Answer run = read(args);
        EXPECT_EQ(run.line.exitStatus, 2) << args[0];
        EXPECT_EQ(run.out, "") << args[0];
        EXPECT_NE(run.err.find("Usage: calcmain [options]\n"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.rfind("calcmain: ", 0), 0u) << run.err;
    }
}

TEST(CommandLineTest, ShowsARefusedArgumentWithoutItsControlBytes) {
    // The argument carries raw ESC and BEL bytes; standard error must show them as the text "\x1b"
    // and "\x07", never as the bytes themselves.
    const Answer run = read({"--\x1b]0;x\x07"});
    EXPECT_EQ(run.line.exitStatus, 2);
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\\x1b]0;x\\x07"), std::string::npos) << run.err;
}

TEST(CommandLineTest, ReadsThePrintFolderFromTheCommandLineBeforeTheEnvironment) {
    struct Case {
        std::vector<std::string> args;
        const char* (*getenv)(const char*);
        std::string folder;
        std::vector<std::string> handedOn;
    };
    // Cases include an empty environment value, a command-line value beating the environment, and
    // the last of two options winning. They also include "--help" taken as a value and "==x"
    // keeping its second '='.
    const std::vector<Case> cases = {
        {{}, noEnvironment, "", {}},
        {{}, folderInEnvironment, "/env/folder", {}},
        {{}, emptyInEnvironment, "", {}},
        {{"--print-folder=/a b"}, noEnvironment, "/a b", {"--print-folder=/a b"}},
        {{"--print-folder", "out"}, folderInEnvironment, "out", {"--print-folder=out"}},
        {{"--print-folder=one", "--print-folder", "two"}, noEnvironment, "two", {"--print-folder=two"}},
        {{"--print-folder", "--help"}, noEnvironment, "--help", {"--print-folder=--help"}},
        {{"--print-folder==x"}, noEnvironment, "=x", {"--print-folder==x"}},
    };
    for (const auto& c : cases) {
        const Answer run = read(c.args, c.getenv);
        EXPECT_EQ(run.line.exitStatus, std::nullopt) << run.err;
        EXPECT_EQ(run.line.settings.printFolder, c.folder);
        EXPECT_EQ(run.line.handedOn, c.handedOn);
    }
}

}  // namespace
}  // namespace calc

namespace calc {
namespace {

// Sets both variables, so the cases can show each setting read from the environment independently.
const char* bothInEnvironment(const char* name) {
    const std::string_view n = name;
    return n == "VORTELLIBUS_KEEP_TAPES" ? "/env/tapes" : n == "VORTELLIBUS_PRINT_FOLDER" ? "/env/print" : nullptr;
}

// The keeping folder is a setting like the print folder: the option wins, and only the option
// is handed on (the environment reaches the next program by itself).
TEST(CommandLineTest, ReadsTheKeepingFolderLikeThePrintFolder) {
    struct Case {
        std::vector<std::string> args;
        const char* (*getenv)(const char*);
        std::string tapes, print;
        std::vector<std::string> handedOn;
    };
    // In the last case handedOn lists --print-folder before --keep-tapes, the table's order,
    // though the arguments give them the other way round.
    const std::vector<Case> cases = {
        {{}, noEnvironment, "", "", {}},
        {{}, bothInEnvironment, "/env/tapes", "/env/print", {}},
        {{"--keep-tapes=here"}, bothInEnvironment, "here", "/env/print", {"--keep-tapes=here"}},
        {{"--keep-tapes", "a", "--print-folder", "b"}, noEnvironment, "a", "b", {"--print-folder=b", "--keep-tapes=a"}},
    };
    for (const auto& c : cases) {
        const Answer run = read(c.args, c.getenv);
        EXPECT_EQ(run.line.exitStatus, std::nullopt) << run.err;
        EXPECT_EQ(run.line.settings.keepTapes, c.tapes);
        EXPECT_EQ(run.line.settings.printFolder, c.print);
        EXPECT_EQ(run.line.handedOn, c.handedOn);
    }
    // A missing value, an empty value, and "--keep-tape" (no such option) are each refused with
    // status 2.
    for (const std::vector<std::string>& refused : {std::vector<std::string>{"--keep-tapes"}, {"--keep-tapes="}, {"--keep-tape=x"}})
        EXPECT_EQ(read(refused).line.exitStatus, 2) << refused[0];
}

}  // namespace
}  // namespace calc
