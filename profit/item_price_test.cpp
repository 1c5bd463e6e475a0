/*
 * Each test drives the item price screen with a scripted keystroke string in a ProfitDesk run from
 * ItemSellingPrice, then checks screen text, cursor and the stored state. The fixed cases check
 * worked figures for 1.00, 0.03, the limit and a negative cost. The parameterised suite recomputes
 * every column with derive, which copies the screen's stored-step rounding, and compares both the
 * displayed text and the state values exactly. The remaining tests cover the over-limit refusal,
 * the layout after pricing, checking another item and the answers accepted at the closing prompt.
 */
#include "profit/item_price.hpp"

#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "testsupport/profit_testing.hpp"
#include "testsupport/family_fixture.hpp"

namespace calc {
namespace {

using namespace profit_testing;

// These are the same start columns as the screen's FieldColumn.
constexpr std::array<int, 5> Columns{15, 26, 37, 48, 59};
// On the fixture page, row 10 from column 13 is 68 dots, so an unchanged run of dots shows that
// nothing was written there.
const std::string Dots(68, '.');
const std::string ClosingMenu = "1. CHECK ANOTHER ITEM    2. PROFIT MENU    3. MAIN MENU ";
const std::string LimitLine = "Cost of Item Limit is 833.00  ADDING MACHINE MODE. DECIMAL IS AUTOMATIC";

ProfitDesk itemDesk(std::string_view script) { return ProfitDesk(script, colourMonitorSet, FixturePages); }

// Eight characters are read per field, the width of the price picture.
std::array<std::string, 5> shown(const ProfitDesk& t, int row) {
    std::array<std::string, 5> fields;
    for (std::size_t k = 0; k < 5; ++k) fields[k] = t.text(row, Columns[k], 8);
    return fields;
}

TEST(ItemPriceTest, OneDollarGivesTheFiguresOfExtendedPrecision) {
    ProfitDesk t = itemDesk("100{Enter}");
    EXPECT_FALSE(t.runFrom(Screen::ItemSellingPrice));
    // 4.56, not 4.68: the stored 1.39 lies below 1.39, so a hundred times it floors to 138.
    EXPECT_EQ(shown(t, 10), (std::array<std::string, 5>{"    1.33", "    1.39", "    1.50", "    1.67", "    2.00"}));
    // The profits are 12 × 0.33, 12 × 0.38, 12 × 0.50, 12 × 0.67 and 12 × 1.00.
    EXPECT_EQ(shown(t, 14), (std::array<std::string, 5>{"    3.96", "    4.56", "    6.00", "    8.04", "   12.00"}));
    EXPECT_EQ(t.text(20, 27, 6), "  1.00");
}

TEST(ItemPriceTest, ThreeCentsLeavesNoThirdMarkup) {
    ProfitDesk t = itemDesk("3{Enter}");
    EXPECT_FALSE(t.runFrom(Screen::ItemSellingPrice));
    // A hundred times a third of the stored 0.03 falls just below 1.
    EXPECT_EQ(t.text(10, 15, 8), "    0.03");
    // With no third mark-up, the price stays at the cost and the profit is zero.
    EXPECT_EQ(t.text(14, 15, 8), "    0.00");
    EXPECT_DOUBLE_EQ(t.state.item.thirdMarkup, 0);
}

// The limit is compared with strict greater-than, and its doubled price and twelve-fold profit
// exactly fill the eight-character picture.
TEST(ItemPriceTest, TheLimitItselfIsAcceptedAndFitsThePictures) {
    ProfitDesk t = itemDesk("83300{Enter}");
    EXPECT_FALSE(t.runFrom(Screen::ItemSellingPrice));
    EXPECT_EQ(t.text(20, 27, 6), "833.00");
    EXPECT_EQ(t.text(10, 59, 8), "1,666.00");
    EXPECT_EQ(t.text(14, 59, 8), "9,996.00");
    EXPECT_EQ(t.text(22, 20, 56), ClosingMenu);
}

TEST(ItemPriceTest, ANegativeCostFloorsTowardMinusInfinity) {
    ProfitDesk t = itemDesk("-100{Enter}");
    EXPECT_FALSE(t.runFrom(Screen::ItemSellingPrice));
    EXPECT_EQ(t.text(20, 27, 6), " -1.00");
    // A third of -1.00 is -33.33… cents, and the floor gives -34, so the price is -1.34 and the
    // profit is 12 × -0.34 = -4.08.
    EXPECT_DOUBLE_EQ(t.state.item.thirdMarkup, -0.34);
    EXPECT_EQ(t.text(10, 15, 8), "   -1.34");
    EXPECT_EQ(t.text(14, 15, 8), "   -4.08");
}

// The five prices and profits of a cost in cents, worked out here from the column rules:
// every stored step rounded to a double, everything between in long double.
struct Figures {
    std::array<double, 5> price, profit;
};

// Narrowing a long double to a double stands for storing a step, as store does on the screen.
double kept(long double v) { return static_cast<double>(v); }

Figures derive(long double cents) {
    // The cost is stored once from cents / 100, and each step widens from that stored value, as
    // showItemPrices does.
    const double c = kept(cents / 100);
    const long double lc = c;
    Figures f{};
    const double third = kept(std::floor(100 * (lc / 3)) / 100);
    f.price[0] = kept(third + lc);
    f.profit[0] = kept(12 * static_cast<long double>(third));

    // The half and 1.39 are doubles widened to long double, matching Half and Markup139 rather
    // than long double literals.
    f.price[1] = kept(std::floor(static_cast<long double>(0.5) + 100 * (static_cast<long double>(1.39) * lc)) / 100);
    double t = kept(std::floor(100 * static_cast<long double>(f.price[1])) / 100);
    t = kept(static_cast<long double>(t) - lc);
    f.profit[1] = kept(12 * static_cast<long double>(t));

    const double half = kept(std::floor(100 * (lc / 2)) / 100);
    f.price[2] = kept(lc + half);
    t = kept(std::floor(100 * static_cast<long double>(f.price[2])) / 100);
    t = kept(static_cast<long double>(t) - lc);
    f.profit[2] = kept(12 * static_cast<long double>(t));

    // Column 4's price is stored unrounded, and only its profit rounds to the nearest cent.
    f.price[3] = kept(static_cast<long double>(1.666) * lc);
    t = kept(std::floor(static_cast<long double>(0.5) + 100 * static_cast<long double>(f.price[3])) / 100);
    t = kept(static_cast<long double>(t) - lc);
    f.profit[3] = kept(12 * static_cast<long double>(t));

    f.price[4] = kept(lc + lc);
    t = kept(static_cast<long double>(f.price[4]) - lc);
    f.profit[4] = kept(12 * static_cast<long double>(t));
    return f;
}

struct CostCase {
    std::string typed;
    long double cents;
};

// Cases are printed by their typed text, so a failure names the input.
void PrintTo(const CostCase& c, std::ostream* os) { *os << '"' << c.typed << '"'; }

class ItemFiguresTest : public ::testing::TestWithParam<CostCase> {};

// Both the displayed text (run through the same picture) and the stored doubles must match
// exactly, so a step done in the wrong precision shows up.
TEST_P(ItemFiguresTest, MatchTheColumnRules) {
    ProfitDesk t = itemDesk(GetParam().typed + "{Enter}");
    EXPECT_FALSE(t.runFrom(Screen::ItemSellingPrice));
    const Figures f = derive(GetParam().cents);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(t.text(10, Columns[k], 8), formatPicture(f.price[k], "#,###.##")) << "price " << k + 1;
        EXPECT_EQ(t.text(14, Columns[k], 8), formatPicture(f.profit[k], "#,###.##")) << "profit " << k + 1;
        EXPECT_EQ(t.state.item.columnPrice[k], f.price[k]) << "price " << k + 1;
        EXPECT_EQ(t.state.item.columnProfit12[k], f.profit[k]) << "profit " << k + 1;
    }
}

// The cases cover the limit, negative costs, a comma typed inside the digits and letters read as
// zero.
INSTANTIATE_TEST_SUITE_P(Costs, ItemFiguresTest,
                         ::testing::Values(CostCase{"100", 100}, CostCase{"3", 3}, CostCase{"1", 1}, CostCase{"7", 7},
                                           CostCase{"50", 50}, CostCase{"1750", 1750},
                                           CostCase{"299", 299}, CostCase{"1999", 1999}, CostCase{"12345", 12345},
                                           CostCase{"50001", 50001}, CostCase{"83300", 83300},
                                           CostCase{"-100", -100}, CostCase{"-250", -250},
                                           CostCase{"1,000", 1000}, CostCase{"abc", 0}));

// Three runs show the same refusal at each stage: still waiting for the key, after the key, and
// after a new cost.
TEST(ItemPriceTest, OverLimitIsRefusedAndAskedAgainAfterAnyKey) {
    ProfitDesk waiting = itemDesk("83301{Enter}");
    EXPECT_FALSE(waiting.runFrom(Screen::ItemSellingPrice));
    EXPECT_EQ(waiting.text(20, 27, 44), "  OVER LIMIT! PRESS <ENTER> KEY TO TRY AGAIN");
    EXPECT_EQ(waiting.text(10, 13, 68), Dots);  // nothing computed

    // After the key, the message is wiped, so row 20 shows only the page's "cost" again. The limit
    // line is back, and the cursor waits at the entry column.
    ProfitDesk t = itemDesk("83301{Enter}k");
    EXPECT_FALSE(t.runFrom(Screen::ItemSellingPrice));
    EXPECT_EQ(t.row(20), rowWith(13, "cost"));
    EXPECT_EQ(t.text(10, 13, 68), Dots);
    EXPECT_EQ(t.row(23), rowWith(5, LimitLine));
    EXPECT_EQ(t.hc.cursorRow(), 20);
    EXPECT_EQ(t.hc.cursorCol(), 28);
    EXPECT_TRUE(t.hc.cursorVisible());

    ProfitDesk priced = itemDesk("83301{Enter}k100{Enter}");
    EXPECT_FALSE(priced.runFrom(Screen::ItemSellingPrice));
    // The new echo is followed by the blanks left from wiping the message.
    EXPECT_EQ(priced.text(20, 27, 10), "  1.00    ");
    EXPECT_EQ(priced.text(14, 15, 8), "    3.96");
}

TEST(ItemPriceTest, ResultsShowOverThePageThenTheClosingMenu) {
    ProfitDesk t = itemDesk("100{Enter}");
    EXPECT_FALSE(t.runFrom(Screen::ItemSellingPrice));
    EXPECT_EQ(t.row(1), rowWith(13, "price line 01"));
    EXPECT_EQ(t.text(10, 13, 68),
              "..    1.33...    1.39...    1.50...    1.67...    2.00" + std::string(14, '.'));
    // Row 21 is blank because the lower rows were cleared before the closing menu was written.
    EXPECT_EQ(t.row(21), blanks(80));
    EXPECT_EQ(t.row(22), rowWith(20, ClosingMenu));
    EXPECT_EQ(t.row(23), rowWith(2, "WHAT NUMBER "));
    EXPECT_EQ(t.row(24), blanks(80));
    EXPECT_EQ(t.attr(10, 15), t.normalAttr());
    EXPECT_EQ(t.hc.cursorRow(), 23);
    // The cursor stands just after the 12-character "WHAT NUMBER " prompt written from column 2.
    EXPECT_EQ(t.hc.cursorCol(), 14);
}

TEST(ItemPriceTest, CheckAnotherItemBlanksTheFieldsAndAsksAgain) {
    ProfitDesk t = itemDesk("100{Enter}1{Enter}");
    EXPECT_FALSE(t.runFrom(Screen::ItemSellingPrice));
    // Each field is blanked (the first from one column to its left); the dots between stay.
    const std::string cleared = "." + blanks(10) + ".." + blanks(9) + ".." + blanks(9) + ".." + blanks(9) + ".." +
                                blanks(9) + std::string(13, '.');
    EXPECT_EQ(t.text(10, 13, 68), cleared);
    EXPECT_EQ(t.text(14, 13, 68), cleared);
    EXPECT_EQ(t.row(20), rowWith(13, "cost"));
    EXPECT_EQ(t.row(21), blanks(80));
    EXPECT_EQ(t.row(22), blanks(80));
    EXPECT_EQ(t.row(23), rowWith(5, LimitLine));
    EXPECT_EQ(t.row(24), blanks(80));
    EXPECT_EQ(t.row(1), rowWith(13, "price line 01"));
    EXPECT_EQ(t.state.item.itemCost, 0);
    EXPECT_EQ(t.hc.cursorRow(), 20);
    EXPECT_EQ(t.hc.cursorCol(), 28);

    // A second item of 2.50 gives a column 5 price of 5.00, so the loop reads a fresh cost after
    // the blanking.
    ProfitDesk again = itemDesk("100{Enter}1{Enter}250{Enter}");
    EXPECT_FALSE(again.runFrom(Screen::ItemSellingPrice));
    EXPECT_EQ(again.text(10, 59, 8), "    5.00");
}

TEST(ItemPriceTest, OnlyOneTwoAndThreeActAtTheClosingPrompt) {
    // Each of these answers leaves the screen current with its prompt and results still shown.
    for (const std::string answer : {"", "0", "4", "1.5", "-2", "11"}) {
        ProfitDesk t = itemDesk("100{Enter}" + answer + "{Enter}");
        EXPECT_FALSE(t.runFrom(Screen::ItemSellingPrice));
        EXPECT_EQ(t.current, Screen::ItemSellingPrice) << answer;
        EXPECT_EQ(t.text(23, 2, 12), "WHAT NUMBER ") << answer;
        EXPECT_EQ(t.text(14, 15, 8), "    3.96") << answer;
        EXPECT_EQ(t.hc.cursorRow(), 23);
        EXPECT_EQ(t.hc.cursorCol(), 14);
    }
    // "2," counts as answer 2.
    ProfitDesk menu = itemDesk("100{Enter}2,{Enter}");
    EXPECT_FALSE(menu.runFrom(Screen::ItemSellingPrice));
    EXPECT_EQ(menu.current, Screen::ProfitMenu);
    EXPECT_EQ(menu.text(6, 34, 11), "PROFIT MENU");
    ProfitDesk main = itemDesk("100{Enter}3{Enter}");
    EXPECT_FALSE(main.runFrom(Screen::ItemSellingPrice));
    EXPECT_EQ(main.current, Screen::MainMenu);
}

}  // namespace
}  // namespace calc
