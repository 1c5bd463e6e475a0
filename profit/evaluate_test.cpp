/*
 * Drives the evaluate profit screen with scripted keys and checks the cells, the cursor and the
 * numbers kept in the evaluation state. Entries are typed in cents and shown in currency units,
 * and the results sit at column 64 on rows 11, 14, 17 and 20. The cases cover how a column ends,
 * when the share is shown, and how each closing answer leaves or asks again.
 */
#include "profit/evaluate.hpp"

#include <gtest/gtest.h>

#include "testsupport/profit_testing.hpp"
#include "testsupport/family_fixture.hpp"

namespace calc {
namespace {

using namespace profit_testing;

const std::string EvaluateClosingMenu = "1. START OVER   2. PROFIT MENU   3. MAIN MENU";

ProfitDesk evaluated(std::string_view script) {
    ProfitDesk t(script, colourMonitorSet, FixturePages);
    EXPECT_FALSE(t.runFrom(Screen::EvaluateProfit));
    return t;
}

// Ten columns is the width of the ###,###.## picture.
std::string firstTotal(const ProfitDesk& t) { return t.text(11, 64, 10); }
std::string secondTotal(const ProfitDesk& t) { return t.text(14, 64, 10); }
std::string difference(const ProfitDesk& t) { return t.text(17, 64, 10); }
std::string percentage(const ProfitDesk& t) { return t.text(20, 64, 10); }

TEST(EvaluateTest, TwoColumnsGiveTotalsDifferenceAndPercentage) {
    // 7500 is shown as 75.00, and the empty second place ends the first column. Against 100.00
    // this gives a difference of 25.00, a ratio of 7500/10000 = 0.75 and a share of 25.0.
    ProfitDesk t = evaluated("7500{Enter}{Enter}10000{Enter}{Enter}");
    EXPECT_EQ(t.row(1), rowWith(2, "evaluate line 01"));
    EXPECT_EQ(t.row(11), rowWith(2, " 1    " "     75.00" "             " "    100.00"
                                    "                       " "     75.00"));
    EXPECT_EQ(secondTotal(t), "    100.00");
    EXPECT_EQ(difference(t), "     25.00");
    EXPECT_EQ(percentage(t), "      25.0");
    // The cursor waits at column 16, just after the 14 characters of the prompt that starts at
    // column 2.
    EXPECT_EQ(t.row(23), rowWith(2, "WHAT NUMBER            " + EvaluateClosingMenu));
    EXPECT_EQ(t.attr(20, 64), t.normalAttr());
    EXPECT_EQ(t.hc.cursorRow(), 23);
    EXPECT_EQ(t.hc.cursorCol(), 16);
    const auto& e = t.state.evaluation;
    EXPECT_EQ(e.firstColumnEntry[0], 7500);  // held as typed, in cents
    EXPECT_EQ(e.columnRatio, 0.75);
    EXPECT_EQ(e.marginShare, 0.25);
}

struct ShareCase {
    std::string first, second;
    std::string difference, percentage;
};

void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.first << " and " << c.second; }

class EvaluateShareTest : public ::testing::TestWithParam<ShareCase> {};

TEST_P(EvaluateShareTest, PercentageOnlyFromOnePerCentUp) {
    const auto& c = GetParam();
    ProfitDesk t = evaluated(c.first + "{Enter}{Enter}" + c.second + "{Enter}{Enter}");
    EXPECT_EQ(difference(t), c.difference);
    EXPECT_EQ(percentage(t), c.percentage);
    EXPECT_EQ(t.text(23, 25, 45), EvaluateClosingMenu);
}

// 1 cent against 3 gives a difference of 0.02 and a share of 1 - 1/3, shown as 66.7. 1 cent
// against 10000 leaves a share of 0.9999, which rounds to 100.0.
INSTANTIATE_TEST_SUITE_P(
    Shares, EvaluateShareTest,
    ::testing::Values(ShareCase{"9900", "10000", "      1.00", "       1.0"},   // a hair above 0.01
                      ShareCase{"9950", "10000", "      0.50", blanks(10)},      // 0.005
                      ShareCase{"20000", "10000", "   -100.00", blanks(10)},     // negative
                      ShareCase{"10000", "10000", "      0.00", blanks(10)},     // equal totals
                      ShareCase{"1", "3", "      0.02", "      66.7"},
                      ShareCase{"1", "10000", "     99.99", "     100.0"}));

TEST(EvaluateTest, EqualTotalsComputeNoRatio) {
    // The totals are 5000 and 5000, so showResults stops at the zero difference, and the ratio and
    // share keep the 0 set by the reset.
    ProfitDesk t = evaluated("2500{Enter}2500{Enter}{Enter}5000{Enter}{Enter}");
    EXPECT_EQ(difference(t), "      0.00");
    EXPECT_EQ(t.state.evaluation.columnRatio, 0);
    EXPECT_EQ(t.state.evaluation.marginShare, 0);
}

TEST(EvaluateTest, AnEmptyFirstPlaceInTheSecondColumnSkipsTheResults) {
    // The empty first place of the second column skips the results, so the three result rows stay
    // blank up to column 80.
    ProfitDesk t = evaluated("7500{Enter}{Enter}{Enter}");
    EXPECT_EQ(firstTotal(t), "     75.00");
    for (int r : {14, 17, 20}) EXPECT_EQ(t.text(r, 64, 17), blanks(17)) << r;
    EXPECT_EQ(t.text(23, 25, 45), EvaluateClosingMenu);
    EXPECT_EQ(t.hc.cursorRow(), 23);
    EXPECT_EQ(t.hc.cursorCol(), 16);
}

TEST(EvaluateTest, AZeroEndsTheFirstColumnAtAnyPlaceUpToTheNinth) {
    for (int place = 1; place <= 9; ++place) {
        std::string script;
        for (int k = 1; k < place; ++k) script += "150{Enter}";
        ProfitDesk t = evaluated(script + "0{Enter}");
        const int row = 10 + place;
        EXPECT_EQ(t.text(row, 8, 10), "0         ") << place;  // not echoed
        if (place > 1) {
            EXPECT_EQ(t.text(row - 1, 8, 10), "      1.50") << place;
        }
        // Place p leaves p-1 entries of 1.50, so the first total is 0 when the zero is at place 1.
        EXPECT_EQ(firstTotal(t), formatPicture(1.5 * (place - 1), "###,###.##")) << place;
        // The second column starts at once on row 11.
        EXPECT_EQ(t.hc.cursorRow(), 11) << place;
        EXPECT_EQ(t.hc.cursorCol(), 31) << place;
    }
}

TEST(EvaluateTest, TenEntriesEndAColumnAndTheTenthIsEchoedEvenIfZero) {
    std::string nine;
    for (int k = 1; k <= 9; ++k) nine += "100{Enter}";
    // The tenth entry ends the column by count, so its 0 is shown as 0.00. The totals 9.00 and
    // 11.50 give a share of 1 - 9/11.5 ≈ 0.217, shown as 21.7.
    ProfitDesk t = evaluated(nine + "0{Enter}" + nine + "250{Enter}");
    EXPECT_EQ(t.text(19, 8, 10), "      1.00");
    EXPECT_EQ(t.text(20, 8, 10), "      0.00");
    EXPECT_EQ(t.text(20, 31, 10), "      2.50");
    EXPECT_EQ(firstTotal(t), "      9.00");
    EXPECT_EQ(secondTotal(t), "     11.50");
    EXPECT_EQ(difference(t), "      2.50");
    EXPECT_EQ(percentage(t), "      21.7");
    EXPECT_EQ(t.text(23, 25, 45), EvaluateClosingMenu);
}

TEST(EvaluateTest, CommasAreRemovedFromEntries) {
    ProfitDesk t = evaluated("1,250{Enter}");
    EXPECT_EQ(t.text(11, 8, 10), "     12.50");
    EXPECT_EQ(t.state.evaluation.firstColumnEntry[0], 1250);
}

struct ClosingCase {
    std::string answer;
    Screen next;
};

void PrintTo(const ClosingCase& c, std::ostream* os) { *os << '"' << c.answer << '"'; }

class EvaluateClosingTest : public ::testing::TestWithParam<ClosingCase> {};

TEST_P(EvaluateClosingTest, LeavesOrStartsOverFromZero) {
    // Two entries in the first column check that every place is reset, not just the first.
    ProfitDesk t = evaluated("7500{Enter}200{Enter}{Enter}10000{Enter}{Enter}" + GetParam().answer + "{Enter}");
    EXPECT_EQ(t.current, GetParam().next);
    const auto& e = t.state.evaluation;
    for (std::size_t k = 0; k < 10; ++k) {
        EXPECT_EQ(e.firstColumnEntry[k], 0) << k;
        EXPECT_EQ(e.secondColumnEntry[k], 0) << k;
    }
    EXPECT_EQ(e.firstColumnTotal, 0);
    EXPECT_EQ(e.secondColumnTotal, 0);
    EXPECT_EQ(e.columnDifference, 0);
    EXPECT_EQ(e.columnRatio, 0);
    EXPECT_EQ(e.marginShare, 0);
    EXPECT_EQ(e.evalAnswer, "");
}

INSTANTIATE_TEST_SUITE_P(Answers, EvaluateClosingTest,
                         ::testing::Values(ClosingCase{"1", Screen::EvaluateProfit},
                                           ClosingCase{"2", Screen::ProfitMenu},
                                           ClosingCase{"3,", Screen::MainMenu}));

TEST(EvaluateTest, StartOverShowsTheEmptyPageAgain) {
    // After answer 1 the page is drawn anew, with only the place labels, and the cursor waits at
    // the first entry.
    ProfitDesk t = evaluated("7500{Enter}{Enter}10000{Enter}{Enter}1{Enter}");
    EXPECT_EQ(t.row(1), rowWith(2, "evaluate line 01"));
    EXPECT_EQ(t.row(11), rowWith(2, " 1"));
    EXPECT_EQ(t.row(20), rowWith(2, "10"));
    EXPECT_EQ(t.row(23), blanks(80));
    EXPECT_EQ(t.hc.cursorRow(), 11);
    EXPECT_EQ(t.hc.cursorCol(), 8);
}

TEST(EvaluateTest, OtherClosingAnswersAskAgain) {
    // None of these is answer 1, 2 or 3, so the menu asks again on the same screen, and the
    // results and entries stay.
    for (const std::string answer : {"", "0", "4", "12", "x"}) {
        ProfitDesk t = evaluated("7500{Enter}{Enter}10000{Enter}{Enter}" + answer + "{Enter}");
        EXPECT_EQ(t.current, Screen::EvaluateProfit) << answer;
        EXPECT_EQ(percentage(t), "      25.0") << answer;
        EXPECT_EQ(t.state.evaluation.firstColumnEntry[0], 7500) << answer;
        EXPECT_EQ(t.hc.cursorRow(), 23);
        EXPECT_EQ(t.hc.cursorCol(), 16);
    }
}

}  // namespace
}  // namespace calc
