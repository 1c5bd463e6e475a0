/*
 * Runs the instructions screen with a few scripted keys and checks the page left on screen when
 * the script runs out. No key leaves page one, one key page two, two keys page three, and a third
 * key reaches the main menu. runFrom returns false each time because the script ends before the
 * program quits. Rows are compared as whole 80-column strings, along with their attributes.
 */
#include "shell/instructions.hpp"

#include <gtest/gtest.h>

#include "testsupport/desk_fixture.hpp"

namespace calc {
namespace {

// Rows come back padded to 80 columns, so an empty row is compared against this.
std::string blank() { return std::string(80, ' '); }

TEST(InstructionsTest, PageOneSplitsWordsAtTheRowEnds) {
    TestDesk t;
    EXPECT_FALSE(t.runFrom(Screen::Instructions));
    EXPECT_EQ(t.row(1).substr(0, 27), " * ADDITION AND SUBTRACTION");
    EXPECT_EQ(t.row(2), blank());
    EXPECT_TRUE(t.row(3).ends_with("the ")) << t.row(3);
    EXPECT_EQ(t.row(3).substr(0, 20), "The Adding Machine w");
    // Words are cut at column 80 without wrapping: "fif" ends row 4 and "ty " starts row 5.
    EXPECT_TRUE(t.row(4).ends_with("fif")) << t.row(4);
    EXPECT_EQ(t.row(5).substr(0, 3), "ty ");
    EXPECT_EQ(t.row(6), blank());
    EXPECT_TRUE(t.row(20).ends_with(" pr")) << t.row(20);
    EXPECT_EQ(t.row(21).substr(0, 6), "ompt a");
    EXPECT_NE(t.row(22), blank());
    // The key line takes 27 columns and 53 spaces fill it to 80; the checks below show exactly
    // those 27 columns highlighted and column 28 normal.
    EXPECT_EQ(t.row(23), " PRESS ANY KEY TO CONTINUE " + std::string(53, ' '));
    EXPECT_EQ(t.row(24), blank());
    EXPECT_EQ(t.row(25), blank());
    for (int c = 1; c <= 27; ++c) EXPECT_EQ(t.attr(23, c), t.highlightAttr());
    EXPECT_EQ(t.attr(23, 28), t.normalAttr());
    EXPECT_EQ(t.attr(3, 1), t.normalAttr());
}

TEST(InstructionsTest, PageThreeKeepsRowsThreeAndFourBlank) {
    // Two keys pass pages one and two, leaving page three on screen.
    TestDesk t("ab");
    EXPECT_FALSE(t.runFrom(Screen::Instructions));
    EXPECT_EQ(t.row(2).substr(0, 51), "*PERCENT  (Adding Sales Tax or deducting Discounts)");
    EXPECT_EQ(t.row(3), blank());
    EXPECT_EQ(t.row(4), blank());
    EXPECT_TRUE(t.row(5).ends_with("Sales    ")) << t.row(5);
    EXPECT_EQ(t.row(6).substr(0, 4), "Tax ");
    EXPECT_EQ(t.row(16).substr(0, 20), "*PRINT ADDING MACHIN");
    EXPECT_EQ(t.row(21).substr(0, 51), " Prints 60 entries w/Total in five columns across. ");
    // The return line is 25 characters, so its 26th column is already padding.
    EXPECT_EQ(t.row(23).substr(0, 26), " PRESS ANY KEY TO RETURN  ");
    EXPECT_EQ(t.row(24), blank());
}

// Every page: the key line is the only highlighted text and rows 24 and 25 stay blank.
TEST(InstructionsTest, KeyLineIsTheOnlyHighlightAndRowsTwentyFourAndTwentyFiveStayBlank) {
    struct Page {
        std::string keysBefore;
        std::string keyLine;
    };
    const Page pages[] = {{"", " PRESS ANY KEY TO CONTINUE "},
                          {"a", " PRESS ANY KEY TO CONTINUE "},
                          {"a{Wait}b", " PRESS ANY KEY TO RETURN "}};
    for (const auto& p : pages) {
        TestDesk t(p.keysBefore);
        EXPECT_FALSE(t.runFrom(Screen::Instructions));
        EXPECT_EQ(t.row(23), p.keyLine + std::string(80 - p.keyLine.size(), ' ')) << p.keysBefore;
        EXPECT_EQ(t.row(24), blank()) << p.keysBefore;
        EXPECT_EQ(t.row(25), blank()) << p.keysBefore;
        // The highlight width is the key line's length: 27 on the two continue pages, 25 on the
        // return page. Every other cell must carry the normal attribute.
        const int highlighted = static_cast<int>(p.keyLine.size());
        for (int r = 1; r <= 25; ++r)
            for (int c = 1; c <= 80; ++c)
                ASSERT_EQ(t.attr(r, c), r == 23 && c <= highlighted ? t.highlightAttr() : t.normalAttr())
                    << p.keysBefore << " row " << r << " column " << c;
    }
}

TEST(InstructionsTest, PageTwoTextsStandAtTheirPlacements) {
    TestDesk t("a");
    EXPECT_FALSE(t.runFrom(Screen::Instructions));
    const auto padded = [](std::string_view s) { return std::string(s) + std::string(80 - s.size(), ' '); };
    EXPECT_EQ(t.row(1), blank());
    EXPECT_EQ(t.row(2), padded("*ADD/SUBTRACT CONT'D"));
    EXPECT_EQ(t.row(3), blank());
    EXPECT_EQ(t.row(5), padded("the <Enter> key. A bell will sound when you enter the 56th number warning you "));
    EXPECT_EQ(t.row(6), padded("of being close to the end."));
    EXPECT_EQ(t.row(12), padded("key. The result will automatically show on the screen."));
    EXPECT_EQ(t.row(21), padded("Checkbook/Statement."));
    EXPECT_EQ(t.row(22), blank());
}

TEST(InstructionsTest, ThreeKeysOfAnyKindLeadBackToTheMainMenu) {
    // A function key and an arrow key count as a key here just as a letter does.
    TestDesk t("{F1}{Down}x");
    EXPECT_FALSE(t.runFrom(Screen::Instructions));
    EXPECT_EQ(t.desk.current, Screen::MainMenu);
    EXPECT_EQ(t.text(11, 36, 9), "Main Menu");
}

}  // namespace
}  // namespace calc
