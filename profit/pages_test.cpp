// The pages delivered with the programs must fit the screens they are shown on.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/profit_testing.hpp"
#include "testsupport/family_fixture.hpp"

namespace calc {
namespace {

using namespace profit_testing;

// The file is read as bytes and split at each LF, and one CR before the LF is dropped. A last line
// with no LF is still a line, and a final LF adds no empty line.
std::vector<std::string> linesOf(const std::string& name) {
    std::ifstream in(ShippedPages / name, std::ios::binary);
    // EXPECT rather than ASSERT is used here, so a missing file yields no lines and the caller's
    // count check reports it.
    EXPECT_TRUE(in) << name;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Screen columns first..last of a page line shown from column `from` hold only blanks.
bool blankAt(const std::string& line, int from, int first, int last) {
    for (int col = first; col <= last; ++col) {
        // A column past the end of the line counts as blank. With from = 13, screen column 14 is
        // index 1.
        const auto i = static_cast<std::size_t>(col - from);
        if (i < line.size() && line[i] != ' ') return false;
    }
    return true;
}

void expectPlainLines(const std::vector<std::string>& lines, std::size_t count, std::size_t longest) {
    // The count must match exactly, and the ASSERT stops the test there so later indexing stays in
    // range.
    ASSERT_EQ(lines.size(), count);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), longest) << "line " << i + 1;
        // Only printable ASCII from 32 to 126 is allowed.
        for (const char c : lines[i]) EXPECT_TRUE(c >= 32 && c <= 126) << "line " << i + 1;
    }
}

TEST(ShippedPagesTest, ChartFitsRowsOneToTwentyFourAndLeavesRoomForThePrompt) {
    const auto lines = linesOf("CHARTASC");
    // The chart is drawn from column 2, so 79 characters reach column 80.
    expectPlainLines(lines, 24, 79);
    // Column 80 of row 24 would scroll the screen; columns 27-51 take the key prompt.
    EXPECT_LE(lines[23].size(), 78u);
    // With from = 2, columns 27 to 51 are indices 25 to 49, where the 25-character prompt is
    // written.
    EXPECT_TRUE(blankAt(lines[23], 2, 27, 51));
}

TEST(ShippedPagesTest, PricePageLeavesTheFieldsFree) {
    const auto lines = linesOf("profasc");
    // Drawn from column 13, 68 characters end at column 80.
    expectPlainLines(lines, 20, 68);
    // Rows 10 and 14 take the prices and profits (blanked from column 14 to 67); row 20
    // the cost, its echo and the over-limit message (columns 27-73).
    EXPECT_TRUE(blankAt(lines[9], 13, 14, 67));
    EXPECT_TRUE(blankAt(lines[13], 13, 14, 67));
    EXPECT_TRUE(blankAt(lines[19], 13, 27, 73));
}

TEST(ShippedPagesTest, EvaluationPageLeavesTheEntriesAndResultsFree) {
    const auto lines = linesOf("EVALASC");
    expectPlainLines(lines, 22, 79);
    // Rows 11 to 20 must leave columns 8-17 and 31-40 free, and rows 11, 14, 17 and 20 must also
    // leave columns 64-73 free.
    for (int row = 11; row <= 20; ++row) {
        const auto& line = lines[static_cast<std::size_t>(row - 1)];
        EXPECT_TRUE(blankAt(line, 2, 8, 17)) << row;
        EXPECT_TRUE(blankAt(line, 2, 31, 40)) << row;
    }
    for (int row : {11, 14, 17, 20}) EXPECT_TRUE(blankAt(lines[static_cast<std::size_t>(row - 1)], 2, 64, 73)) << row;
}

// Each screen is run over the shipped pages rather than the fixture ones, and a figure each writes
// is checked.
TEST(ShippedPagesTest, TheScreensShowThem) {
    ProfitDesk chart("3{Enter}", colourMonitorSet, ShippedPages);
    EXPECT_FALSE(chart.runFrom(Screen::ProfitMenu));
    EXPECT_EQ(chart.current, Screen::ProfitChart);
    EXPECT_EQ(chart.text(24, 27, 25), "PRESS ANY KEY TO CONTINUE");

    ProfitDesk item("100{Enter}", colourMonitorSet, ShippedPages);
    EXPECT_FALSE(item.runFrom(Screen::ItemSellingPrice));
    EXPECT_EQ(item.text(14, 26, 8), "    4.56");
    EXPECT_EQ(item.text(22, 20, 15), "1. CHECK ANOTHE");

    ProfitDesk eval("7500{Enter}{Enter}10000{Enter}{Enter}", colourMonitorSet, ShippedPages);
    EXPECT_FALSE(eval.runFrom(Screen::EvaluateProfit));
    EXPECT_EQ(eval.text(20, 64, 10), "      25.0");
    EXPECT_EQ(eval.text(23, 25, 13), "1. START OVER");
}

}  // namespace
}  // namespace calc
