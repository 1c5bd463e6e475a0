// Profit screens whose errors go through calcmain's handler: its message, then the main menu.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/profit_testing.hpp"
#include "testsupport/desk_fixture.hpp"

namespace calc {
namespace {

using namespace profit_testing;

TestDesk deskWith(std::string_view script, const std::filesystem::path& pages = FixturePages) {
    return TestDesk(script, colourMonitorSet, pages);
}

TestDesk evaluated(std::string_view script) {
    TestDesk t(script, colourMonitorSet, FixturePages);
    EXPECT_FALSE(t.runFrom(Screen::EvaluateProfit));
    return t;
}

std::string firstTotal(const TestDesk& t) { return t.text(11, 64, 10); }
std::string secondTotal(const TestDesk& t) { return t.text(14, 64, 10); }
std::string difference(const TestDesk& t) { return t.text(17, 64, 10); }
std::string percentage(const TestDesk& t) { return t.text(20, 64, 10); }

struct BadPage {
    std::string answer;  // the profit menu answer that opens the page
    Screen screen;
};

void PrintTo(const BadPage& c, std::ostream* os) { *os << '"' << c.answer << '"'; }

class BadPageTest : public ::testing::TestWithParam<BadPage> {};

// A missing page or one a line short is never shown: the handler's message on a blank
// screen, then the main menu.
TEST_P(BadPageTest, GoesThroughTheHandlerToTheMainMenu) {
    for (const auto& folder : {ShortPages, MissingPages}) {
        TestDesk shown = deskWith(GetParam().answer + "{Enter}", folder);
        EXPECT_FALSE(shown.runFrom(Screen::ProfitMenu));
        EXPECT_EQ(shown.desk.current, GetParam().screen);
        for (int r = 1; r <= 25; ++r)
            EXPECT_EQ(shown.row(r), r == 23 ? rowWith(15, HandlerMessage) : blanks(80)) << folder << " row " << r;

        TestDesk after = deskWith(GetParam().answer + "{Enter}{Wait}k", folder);
        EXPECT_FALSE(after.runFrom(Screen::ProfitMenu));
        EXPECT_EQ(after.desk.current, Screen::MainMenu) << folder;
        EXPECT_EQ(after.text(11, 36, 9), "Main Menu");
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, BadPageTest,
                         ::testing::Values(BadPage{"3", Screen::ProfitChart}, BadPage{"1", Screen::ItemSellingPrice},
                                           BadPage{"2", Screen::EvaluateProfit}));

TEST(EvaluateTest, ADivisionByZeroGoesThroughTheHandlerWithoutTheReset) {
    const std::string script = "500{Enter}700{Enter}900{Enter}{Enter}100{Enter}-100{Enter}{Enter}";
    TestDesk t = evaluated(script);
    EXPECT_EQ(t.desk.current, Screen::EvaluateProfit);
    EXPECT_EQ(t.row(23), rowWith(15, HandlerMessage));
    EXPECT_EQ(secondTotal(t), "      0.00");
    EXPECT_EQ(difference(t), "    -21.00");
    EXPECT_EQ(t.desk.profit.evaluation.firstColumnEntry[2], 900);

    TestDesk after = evaluated(script + "{Wait}k");
    EXPECT_EQ(after.desk.current, Screen::MainMenu);
}

TEST(EvaluateTest, TheEvaluationAfterADivisionByZeroStartsFromZero) {
    // Place 3 of the first column held 900 when the division failed; the next evaluation
    // stops that column at place 2 and must not count it.
    TestDesk t = evaluated("500{Enter}700{Enter}900{Enter}{Enter}100{Enter}-100{Enter}{Enter}{Wait}k"
                           "2{Enter}2{Enter}200{Enter}{Enter}1000{Enter}{Enter}");
    EXPECT_EQ(t.desk.current, Screen::EvaluateProfit);
    EXPECT_EQ(firstTotal(t), "      2.00");
    EXPECT_EQ(secondTotal(t), "     10.00");
    EXPECT_EQ(difference(t), "      8.00");
    EXPECT_EQ(percentage(t), "      80.0");
    EXPECT_EQ(t.desk.profit.evaluation.firstColumnEntry[2], 0);
}

}  // namespace
}  // namespace calc
