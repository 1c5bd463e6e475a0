#include "platform/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace calc {
namespace {

struct Case {
    std::vector<std::string> args;
    std::optional<int> status;
    std::string output;
};

TEST(CommandLineTest, AnswersHelpAndVersionAndIgnoresEverythingElse) {
    const std::string version = std::string("calcmain ") + CALC_TEST_VERSION + "\n";
    const std::vector<Case> cases = {
        {{}, std::nullopt, ""},
        {{"-x", "INST.DAT", "--colour"}, std::nullopt, ""},
        {{"--help"}, 0, "help text\n"},
        {{"junk", "--version"}, 0, version},
        {{"--version", "--help"}, 0, version},
        {{"--help", "--version"}, 0, "help text\n"},
        {{"-h", "-V", "--HELP"}, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        std::vector<char*> argv{const_cast<char*>("calcmain")};
        for (const auto& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        testing::internal::CaptureStdout();
        const auto status = answerCommandLine(static_cast<int>(argv.size() - 1), argv.data(), "calcmain", "help text\n");
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, c.status) << c.args.size();
        EXPECT_EQ(output, c.output);
    }
}

}  // namespace
}  // namespace calc
