#include "desk/roll_format.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace calc {
namespace {

const std::string Kept =
    "TAPE 1  BEGUN 12-13-2026 09:41:07\n"
    "          1.50          25.00          12.34          12.34           0.99 \n"
    "%1234567890123.45           -3.00 \n"
    "TOTAL: %1234567890172.64 \n"
    "PRINTED: Groceries\n"
    "PRINTED: \n"
    "END OF TAPE 1\n"
    "TAPE 2  BEGUN 12-14-2026 18:00:00\n"
    "          7.00           8.";  // cut short in the middle of an entry

std::vector<KeptTape> read(const std::string& bytes, std::size_t piece) {
    RollReader reader(true);
    for (std::size_t at = 0; at < bytes.size(); at += piece) reader.read(std::string_view(bytes).substr(at, piece));
    reader.end();
    return reader.tapes();
}

TEST(RollFormat, ReadsTheSameWhateverThePieces) {
    const auto whole = read(Kept, Kept.size());
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_EQ(whole[0].entries.size(), 7u);
    EXPECT_EQ(whole[0].entries[5], "%1234567890123.45 ");
    EXPECT_EQ(whole[0].entries[6], "         -3.00");
    EXPECT_EQ(whole[0].labels, (std::vector<std::string>{"Groceries", ""}));
    EXPECT_EQ(whole[1].entries, std::vector<std::string>{"          7.00"});  // the torn one is not whole
    EXPECT_FALSE(whole[1].closed);
    for (std::size_t piece : {1u, 2u, 7u, 64u}) {
        const auto pieces = read(Kept, piece);
        ASSERT_EQ(pieces.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(pieces[i].entries, whole[i].entries) << piece;
            EXPECT_EQ(pieces[i].labels, whole[i].labels) << piece;
            EXPECT_EQ(pieces[i].total, whole[i].total) << piece;
        }
    }
    RollReader numbers(false);
    numbers.read(Kept);
    EXPECT_EQ(numbers.lastNumber(), 2);
    EXPECT_TRUE(numbers.lastOpen());
    EXPECT_FALSE(numbers.lastTotalled());
    EXPECT_FALSE(numbers.endsLine());
}

TEST(RollFormat, ListsEachTape) {
    EXPECT_EQ(tapesListing(read(Kept, Kept.size())),
              "TAPE  BEGUN                ENTRIES            TOTAL  PRINTED AS\n"
              "   1  12-13-2026 09:41:07        7  %1234567890172.64   \"Groceries\", \"\"\n"
              "   2  12-14-2026 18:00:00        1     NOT TOTALLED  (open or cut short)\n");
}

// Bytes planted in a roll never reach a terminal or a printer as they are.
TEST(RollFormat, ControlBytesInARollAreShownAsQuestionMarks) {
    const auto tapes = read("TAPE 1  BEGUN \x1b[2J\n          1.00 \nPRINTED: a\x07\x9b" "b\nEND OF TAPE 1\n", 5);
    ASSERT_EQ(tapes.size(), 1u);
    EXPECT_EQ(tapes[0].begun, "?[2J");
    EXPECT_EQ(tapes[0].labels, std::vector<std::string>{"a??b"});
    EXPECT_EQ(tapeReprint(tapes, 1).substr(0, 6), "a??b\r\n");
    EXPECT_EQ(tapeReprint(tapes, 2), "");
}

TEST(RollFormat, MonthsAreWrittenYearDashMonth) {
    struct Case {
        const char* text;
        bool valid;
        int year, month;
    };
    const Case cases[] = {{"2026-12", true, 2026, 12}, {"1990-01", true, 1990, 1}, {"2026-13", false, 0, 0},
                          {"2026-00", false, 0, 0},    {"2026-1", false, 0, 0},    {"26-12-01", false, 0, 0},
                          {"2026/12", false, 0, 0},    {"", false, 0, 0},          {"2026-1a", false, 0, 0}};
    for (const Case& c : cases) {
        int year = 0, month = 0;
        EXPECT_EQ(readMonth(c.text, year, month), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(year, c.year);
            EXPECT_EQ(month, c.month);
            EXPECT_EQ(rollFileName(year, month), std::string("tapes-") + c.text + ".txt");
        }
    }
}

}  // namespace
}  // namespace calc
