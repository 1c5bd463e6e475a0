/*
 * Tests the tape roll's text format. A RollReader fed the same roll in pieces of any size must
 * give the same tapes. Only an exact heading opens a block, and LastHeading finds the last heading
 * while reading backwards. rollBlock numbers an open tape's file as a block. The listing, reprint
 * and month helpers then render what was read.
 */
#include "desk/roll_format.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace calc {
namespace {

// Two blocks. The first is totalled and printed twice: once with a label, once with an empty label
// and its printout date. The second has no ID and is torn inside an entry, so the reader must drop
// the partial entry and report the block as not closed.
const std::string Kept =
    "TAPE 1  BEGUN 12-13-2026 09:41:07  ID 77-1765618867-1\n"
    "          1.50          25.00          12.34          12.34           0.99 \n"
    "%1234567890123.45           -3.00 \n"
    "TOTAL: %1234567890172.64 \n"
    "PRINTED: Groceries\n"
    "PRINTED 12-14-2026: \n"
    "END OF TAPE 1\n"
    "TAPE 2  BEGUN 12-14-2026 18:00:00\n"
    "          7.00           8.";  // cut short in the middle of an entry

// Slices the bytes `piece` at a time; substr clamps the last slice, so a piece equal to the size
// makes one call. The callback copies each tape handed over, and end() delivers the last block
// even when it never closed.
std::vector<KeptTape> read(const std::string& bytes, std::size_t piece) {
    std::vector<KeptTape> tapes;
    RollReader reader([&](KeptTape& tape) { tapes.push_back(tape); });
    for (std::size_t at = 0; at < bytes.size(); at += piece) reader.read(std::string_view(bytes).substr(at, piece));
    reader.end();
    return tapes;
}

// Builds the whole listing text: the heading line, then one line for each tape in order.
std::string listing(const std::vector<KeptTape>& tapes) {
    std::string out = tapesListingHeading();
    for (const KeptTape& tape : tapes) out += tapesListingLine(tape);
    return out;
}

TEST(RollFormat, ReadsTheSameWhateverThePieces) {
    const auto whole = read(Kept, Kept.size());
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_EQ(whole[0].id, "77-1765618867-1");
    // Five entries on the first line and two on the next make 7; the over-wide entry 5 keeps the
    // space that follows it.
    EXPECT_EQ(whole[0].entries.size(), 7u);
    EXPECT_EQ(whole[0].entries[5], "%1234567890123.45 ");
    EXPECT_EQ(whole[0].entries[6], "         -3.00");
    EXPECT_EQ(whole[0].labels, (std::vector<std::string>{"Groceries", ""}));
    EXPECT_EQ(whole[0].printedOn, "12-14-2026");
    // The torn "8." is not counted as an entry.
    EXPECT_EQ(whole[1].entries, std::vector<std::string>{"          7.00"});  // the torn one is not whole
    EXPECT_FALSE(whole[1].closed);
    // Pieces of 1, 2, 7 and 64 bytes split headings, entries and labels at every boundary; each
    // must read the same as the single read.
    for (std::size_t piece : {1u, 2u, 7u, 64u}) {
        const auto pieces = read(Kept, piece);
        ASSERT_EQ(pieces.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(pieces[i].entries, whole[i].entries) << piece;
            EXPECT_EQ(pieces[i].labels, whole[i].labels) << piece;
            EXPECT_EQ(pieces[i].total, whole[i].total) << piece;
        }
    }
    // With no callback and no end(), the reader still reports the last block: number 2, open, not
    // totalled, and the roll not ending a line because it stops at "8.".
    RollReader numbers;
    numbers.read(Kept);
    EXPECT_EQ(numbers.lastNumber(), 2);
    EXPECT_TRUE(numbers.lastOpen());
    EXPECT_FALSE(numbers.lastTotalled());
    EXPECT_FALSE(numbers.endsLine());
}

// Tape 2 as read shows its number and "(open or cut short)". Its copies forced to Open and Ended
// show "-" in place of the number, and "(open)" or "(cut short)".
TEST(RollFormat, ListsEachTape) {
    auto tapes = read(Kept, Kept.size());
    KeptTape open = tapes[1];
    open.state = KeptTape::State::Open;
    KeptTape ended = tapes[1];
    ended.state = KeptTape::State::Ended;
    tapes.push_back(open);
    tapes.push_back(ended);
    EXPECT_EQ(listing(tapes),
              "TAPE  BEGUN                ENTRIES            TOTAL  PRINTED AS\n"
              "   1  12-13-2026 09:41:07        7  %1234567890172.64   \"Groceries\", \"\"\n"
              "   2  12-14-2026 18:00:00        1     NOT TOTALLED  (open or cut short)\n"
              "   -  12-14-2026 18:00:00        1     NOT TOTALLED  (open)\n"
              "   -  12-14-2026 18:00:00        1     NOT TOTALLED  (cut short)\n");
}

// A heading is a whole line of the exact form; anything else opens no block.
TEST(RollFormat, OnlyTheExactHeadingOpensABlock) {
    struct Case {
        const char* line;
        bool heading;
        // The number a heading gives when it is one; an OPEN TAPE heading gives 0.
        long number;
    };
    // Rejected: a leading zero, missing seconds, trailing text, an empty or control-byte ID, tape
    // 0, a number too long, and a leading space.
    const Case cases[] = {
        {"TAPE 3  BEGUN 12-13-2026 09:41:07", true, 3},
        {"TAPE 12  BEGUN 12-13-2026 09:41:07  ID 4242-1765618867-1", true, 12},
        {"OPEN TAPE  BEGUN 12-13-2026 09:41:07", true, 0},
        {"TAPE 3 checked by Ann", false, 0},
        {"TAPES: 3", false, 0},
        {"TAPE 03  BEGUN 12-13-2026 09:41:07", false, 0},
        {"TAPE 3  BEGUN 12-13-2026 09:41", false, 0},
        {"TAPE 3  BEGUN 12-13-2026 09:41:07 and more", false, 0},
        {"TAPE 3  BEGUN 12-13-2026 09:41:07  ID ", false, 0},
        {"TAPE 3  BEGUN 12-13-2026 09:41:07  ID a\x1b[2J", false, 0},
        {"TAPE 0  BEGUN 12-13-2026 09:41:07", false, 0},
        {"TAPE 1234567890  BEGUN 12-13-2026 09:41:07", false, 0},
        {" TAPE 3  BEGUN 12-13-2026 09:41:07", false, 0},
    };
    for (const Case& c : cases) {
        RollHeading heading;
        EXPECT_EQ(readHeading(c.line, heading), c.heading) << c.line;
        if (c.heading) {
            EXPECT_EQ(heading.number, c.number) << c.line;
        }
    }
    // A note glued to a heading, a NUL, and a line past the limit hide no block, and hold none up.
    const std::string roll = "TAPE 1  BEGUN 12-13-2026 09:41:07\n          1.00 \nEND OF TAPE 1\n"
                             "checked by AnnTAPE 2  BEGUN 12-13-2026 09:41:07\n" + std::string("\0\0TAPE", 6) + "\n" +
                             std::string(100'000, 'x') + "TAPE 9  BEGUN 12-13-2026 09:41:07\n"
                             "TAPE 3  BEGUN 12-13-2026 10:00:00\n          2.00 \nEND OF TAPE 3\n";
    // The heading after a glued note, the NUL line and the 100,000-byte line open no block, so
    // only tapes 1 and 3 come out, and tape 3 still gets its entry.
    const auto tapes = read(roll, 1000);
    ASSERT_EQ(tapes.size(), 2u);
    EXPECT_EQ(tapes[0].number, 1);
    EXPECT_EQ(tapes[1].number, 3);
    EXPECT_EQ(tapes[1].entries, std::vector<std::string>{"          2.00"});
}

// The last heading is found from the roll's end in pieces, past junk and over-long lines.
TEST(RollFormat, FindsTheLastHeadingFromTheEnd) {
    const std::string head = "TAPE 1  BEGUN 12-13-2026 09:41:07\nEND OF TAPE 1\n";
    struct Case {
        std::string roll;
        bool found;
        long number;
    };
    // A heading glued to the end of a junk line is not one, so tape 1's heading stays the last. A
    // heading without a final newline still counts, and a roll of lines with no heading finds
    // nothing.
    const Case cases[] = {
        {head + "TAPE 2  BEGUN 12-13-2026 09:41:07  ID a1\n          1.00 \n", true, 2},
        {head + std::string(50'000, 'j') + "\nnote", true, 1},
        {head + std::string(50'000, 'j') + "TAPE 5  BEGUN 12-13-2026 09:41:07\n", true, 1},
        {"TAPE 4  BEGUN 12-13-2026 09:41:07", true, 4},
        {"no heading at all\n" + std::string(9000, '\n'), false, 0},
    };
    for (const Case& c : cases) {
        // Pieces run from 1 byte up to more than the whole roll; each readBack gets its slice and
        // that slice's offset in the roll.
        for (std::size_t piece : {1u, 3u, 100u, 4096u, 1u << 20}) {
            LastHeading last;
            long long at = static_cast<long long>(c.roll.size());
            while (at > 0 && !last.found()) {
                const long long from = at > static_cast<long long>(piece) ? at - static_cast<long long>(piece) : 0;
                last.readBack(std::string_view(c.roll).substr(static_cast<std::size_t>(from), static_cast<std::size_t>(at - from)), from);
                at = from;
            }
            ASSERT_EQ(last.found(), c.found) << piece << " " << c.roll.substr(0, 60);
            if (!c.found) continue;
            EXPECT_EQ(last.number(), c.number) << piece;
            // at() is the heading's byte offset in the whole roll, whatever the piece size.
            EXPECT_EQ(c.roll.substr(static_cast<std::size_t>(last.at()), 5), "TAPE ") << piece;
        }
    }
}

// An open tape's file made a block: its own end kept, or closed as cut short.
TEST(RollFormat, AnOpenTapeBecomesABlockWithItsNumber) {
    const std::string open = "OPEN TAPE  BEGUN 12-13-2026 09:41:07\n          1.50 ";
    struct Case {
        std::string file, block;
    };
    // Each block takes number 7 and ID x1 in its heading and keeps the file's own total or NOT
    // TOTALLED line. A file torn mid-entry keeps the torn text, and one without its end line is
    // closed as CUT SHORT. A file with no heading gives an empty block.
    const Case cases[] = {
        {open + "\nTOTAL:           $1.50\nEND OF TAPE\n",
         "TAPE 7  BEGUN 12-13-2026 09:41:07  ID x1\n          1.50 \nTOTAL:           $1.50\nEND OF TAPE 7\n"},
        {open + "\nNOT TOTALLED\nEND OF TAPE\n",
         "TAPE 7  BEGUN 12-13-2026 09:41:07  ID x1\n          1.50 \nNOT TOTALLED\nEND OF TAPE 7\n"},
        {open + "          2.", "TAPE 7  BEGUN 12-13-2026 09:41:07  ID x1\n          1.50           2.\nNOT TOTALLED\nEND OF TAPE 7, CUT SHORT\n"},
        {open + "\nTOTAL:           $1.50\n",
         "TAPE 7  BEGUN 12-13-2026 09:41:07  ID x1\n          1.50 \nTOTAL:           $1.50\nEND OF TAPE 7, CUT SHORT\n"},
        {"junk\n", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(rollBlock(c.file, 7, "x1"), c.block) << c.file;
}

// Bytes planted in a roll never reach a terminal or a printer as they are.
TEST(RollFormat, ControlBytesInARollAreShownAsQuestionMarks) {
    // Read in 5-byte pieces, so the label's bytes are split across reads.
    const auto tapes = read("TAPE 1  BEGUN 12-13-2026 09:41:07\n          1.00 \nPRINTED: a\x07\x9b" "b\nEND OF TAPE 1\n", 5);
    ASSERT_EQ(tapes.size(), 1u);
    // Each of the two control bytes becomes one '?'.
    EXPECT_EQ(tapes[0].labels, std::vector<std::string>{"a??b"});
    EXPECT_EQ(tapeReprint(tapes[0]).substr(0, 6), "a??b\r\n");
}

// A reprint carries its printout's date, read from a fixed place so that no label passes for a
// date; a tape printed before printouts kept their date, or never printed, shows the day it was
// begun; a tape never totalled says so after its sum.
TEST(RollFormat, AReprintIsTrue) {
    const std::string begun = "TAPE 1  BEGUN 12-13-2026 23:59:00\n          1.50          11.00 \n";
    const std::string crLf = "\r\n";
    // The reprint pads the entries to a full line of five with zeros and ends its lines with CR
    // LF.
    const std::string amounts = "          1.50         11.00          0.00          0.00          0.00" + crLf;
    struct Case {
        const char* name;
        std::string block;
        std::string label, totalLine;
    };
    // The date comes from after "PRINTED ", never from the label's own date-like text. With
    // "PRINTED:" and no date, or no printed line, the day begun is shown. The total is the
    // entries' sum, 1.50 + 11.00 = 12.50, even when never totalled, and NOT TOTALLED follows it.
    const Case cases[] = {
        {"printed after midnight", begun + "TOTAL:          $12.50\nPRINTED 12-14-2026: 12-25-2026: x\nEND OF TAPE 1\n",
         "12-25-2026: x", "TOTAL:          $12.50                           DATE: 12-14-2026"},
        {"printed before dates were kept", begun + "TOTAL:          $12.50\nPRINTED: 12-25-2026: x\nEND OF TAPE 1\n",
         "12-25-2026: x", "TOTAL:          $12.50                           DATE: 12-13-2026"},
        {"never printed", begun + "TOTAL:          $12.50\nEND OF TAPE 1\n", "",
         "TOTAL:          $12.50                           DATE: 12-13-2026"},
        {"never totalled", begun + "PRINTED 12-14-2026: A\nNOT TOTALLED\nEND OF TAPE 1\n", "A",
         "TOTAL:          $12.50 NOT TOTALLED              DATE: 12-14-2026"},
        {"cut short", begun + "          2.", "", "TOTAL:          $12.50 NOT TOTALLED              DATE: 12-13-2026"},
    };
    for (const Case& c : cases) {
        const auto tapes = read(c.block, 9);
        ASSERT_EQ(tapes.size(), 1u) << c.name;
        // Label, blank, amounts, blank, total line, blank.
        EXPECT_EQ(tapeReprint(tapes[0]), c.label + crLf + crLf + amounts + crLf + c.totalLine + crLf + crLf) << c.name;
    }
}

TEST(RollFormat, MonthsAreWrittenYearDashMonth) {
    struct Case {
        const char* text;
        bool valid;
        int year, month;
    };
    // Only four digits, a dash and two digits 01 to 12 are valid.
    const Case cases[] = {{"2026-12", true, 2026, 12}, {"1990-01", true, 1990, 1}, {"2026-13", false, 0, 0},
                          {"2026-00", false, 0, 0},    {"2026-1", false, 0, 0},    {"26-12-01", false, 0, 0},
                          {"2026/12", false, 0, 0},    {"", false, 0, 0},          {"2026-1a", false, 0, 0}};
    for (const Case& c : cases) {
        int year = 0, month = 0;
        EXPECT_EQ(readMonth(c.text, year, month), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(year, c.year);
            EXPECT_EQ(month, c.month);
            // The file name is built from the numbers read, so a zero-padded month reproduces the
            // text.
            EXPECT_EQ(rollFileName(year, month), std::string("tapes-") + c.text + ".txt");
        }
    }
}

}  // namespace
}  // namespace calc
