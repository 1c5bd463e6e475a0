// The printed tape: the label question, the bytes sent to the printer, and the way back to
// the sub menu, also when the printer is not ready.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adding/printed_tape.hpp"
#include "console/error.hpp"
#include "testsupport/adding_testing.hpp"

namespace calc {
namespace {

const std::string CrLf = "\r\n";
const std::string SubMenu = "1.CLR/ADD  2.MULTIPLY  3.DIVIDE  4.MAIN MENU  5.PRINT TAPE";

// Assumes text is no longer than width, because the pad is width minus the text's size.
std::string rightAligned(std::string_view text, std::size_t width) {
    return std::string(width - text.size(), ' ') + std::string(text);
}

// Five amounts of 14 characters and a line end.
std::string amountLine(std::initializer_list<std::string_view> amounts) {
    std::string line;
    for (const auto amount : amounts) line += rightAligned(amount, 14);
    return line + CrLf;
}

// "TOTAL: ", the total in 15 characters, "DATE: " from column 50 and the fixture's date.
std::string totalLine(std::string_view total) {
    // 7 + 15 + 27 = 49 characters, so DATE: starts at column 50, followed by the fixture clock's
    // date.
    return "TOTAL: " + rightAligned(total, 15) + std::string(27, ' ') + "DATE: 07-04-2026" + CrLf;
}

// The label and a blank line, the amount lines, a blank line, the total line and one more blank
// line.
std::string printout(std::string_view label, const std::vector<std::string>& amountLines, std::string_view total) {
    std::string bytes = std::string(label) + CrLf + CrLf;
    for (const auto& line : amountLines) bytes += line;
    return bytes + CrLf + totalLine(total) + CrLf;
}

TEST(PrintedTapeTest, WholeTapesArePrintedExactly) {
    struct Case {
        const char* name;
        std::string label;
        std::vector<double> entries;  // entries 1.. in order, the rest 0
        double total;
        std::string expected;
    };
    // The amount lines run from line 1 to the line of the last entry that is not 0; a 0 inside
    // the tape ends nothing.
    std::vector<double> sixtyEntries, fiftyFiveEntries, zeroInTheLastLine;
    std::vector<std::string> sixtyLines, elevenLines, twelveLines;
    for (int line = 0; line < 12; ++line) {
        std::vector<std::string> texts;
        for (int k = 5 * line + 1; k <= 5 * line + 5; ++k) {
            // Entry k is 1000 + k/100, so entry 7 prints as 1,000.07 and entry 42 as 1,000.42, and
            // the sixty entries sum to 60,018.30.
            sixtyEntries.push_back(1000 + k / 100.0);
            texts.push_back("1,000." + std::string(k < 10 ? "0" : "") + std::to_string(k));
        }
        sixtyLines.push_back(amountLine({texts[0], texts[1], texts[2], texts[3], texts[4]}));
    }
    for (int k = 1; k <= 60; ++k) fiftyFiveEntries.push_back(k <= 55 ? k : 0);
    for (int k = 1; k <= 60; ++k) zeroInTheLastLine.push_back(k == 56 ? 0 : k);
    for (int line = 0; line < 12; ++line) {
        std::vector<std::string> texts;
        for (int k = 5 * line + 1; k <= 5 * line + 5; ++k) texts.push_back(k == 56 ? "0.00" : std::to_string(k) + ".00");
        (line < 11 ? elevenLines : twelveLines).push_back(amountLine({texts[0], texts[1], texts[2], texts[3], texts[4]}));
    }
    // twelveLines becomes the eleven lines followed by its own twelfth.
    twelveLines.insert(twelveLines.begin(), elevenLines.begin(), elevenLines.end());
    const std::vector<double> sixthZero{10, 20, 30, 40, 50, 0, 70, 80};
    const std::vector<double> zeroAtOne{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5};
    // The 90-character label is expected as a line end, 80 characters, a line end and then the
    // last 10 characters.
    const std::string ninety = std::string(80, 'L') + "0123456789";

    // An all-zero tape still prints one line of five zeros and a $0.00 total.
    const Case cases[] = {
        {"ended at entry 8", "MAY", {1, 2, 3, 4, 5, 6, 7}, 28,
         printout("MAY", {amountLine({"1.00", "2.00", "3.00", "4.00", "5.00"}),
                          amountLine({"6.00", "7.00", "0.00", "0.00", "0.00"})},
                  "$28.00")},
        {"entry 6 zero, later amounts", "", sixthZero, 300,
         printout("", {amountLine({"10.00", "20.00", "30.00", "40.00", "50.00"}),
                       amountLine({"0.00", "70.00", "80.00", "0.00", "0.00"})},
                  "$300.00")},
        {"only entry 12", "Z", zeroAtOne, 0.5,
         printout("Z", {amountLine({"0.00", "0.00", "0.00", "0.00", "0.00"}), amountLine({"0.00", "0.00", "0.00", "0.00", "0.00"}),
                        amountLine({"0.00", "0.50", "0.00", "0.00", "0.00"})},
                  "$0.50")},
        {"sixty entries", "FULL TAPE, 60", sixtyEntries, 60018.3, printout("FULL TAPE, 60", sixtyLines, "$60,018.30")},
        {"55 amounts, then zeros", "X", fiftyFiveEntries, 1540, printout("X", elevenLines, "$1,540.00")},
        {"entry 56 zero, later amounts", "X", zeroInTheLastLine, 1774, printout("X", twelveLines, "$1,774.00")},
        {"total 1234.5", "TOTAL", {1234.5}, 1234.5,
         "TOTAL" + CrLf + CrLf + amountLine({"1,234.50", "0.00", "0.00", "0.00", "0.00"}) + CrLf +
             "TOTAL:       $1,234.50                           DATE: 07-04-2026" + CrLf + CrLf},
        {"label of 90 characters", ninety, {1234.5}, 1234.5,
         CrLf + std::string(80, 'L') + CrLf + "0123456789" + CrLf + CrLf +
             amountLine({"1,234.50", "0.00", "0.00", "0.00", "0.00"}) + CrLf + totalLine("$1,234.50") + CrLf},
        {"all zero", "ZERO", {}, 0,
         printout("ZERO", {amountLine({"0.00", "0.00", "0.00", "0.00", "0.00"})}, "$0.00")},
    };
    for (const Case& c : cases) {
        AddingDesk t(c.label + "{Enter}");
        AddingState& tape = t.state;
        // The entries and total are set directly, so the label is the only typed input.
        for (std::size_t i = 0; i < c.entries.size(); ++i) tape.tapeEntry[i + 1] = c.entries[i];
        tape.tapeTotal = c.total;
        // This copy is what the entries and total are checked against after printing.
        const AddingState before = tape;

        t.runFrom(Screen::PrintTape);

        EXPECT_EQ(t.printer.bytes, c.expected) << c.name;
        EXPECT_EQ(t.printer.printouts, 1) << c.name;
        EXPECT_EQ(tape.tapeEntry, before.tapeEntry) << c.name;
        EXPECT_EQ(tape.tapeTotal, before.tapeTotal) << c.name;
        EXPECT_EQ(t.current, Screen::TapeSubMenu) << c.name;
    }
}

// A tape of 10.00 and 20.00 ended by "/", and sub menu choice 5.
const std::string ChooseToPrint = "1000{Enter}2000{Enter}/{Enter}{Wait}5{Enter}";

TEST(PrintedTapeTest, LabelIsAskedOnTheMessageRowOverTheHint) {
    AddingDesk t(ChooseToPrint);
    runTape(t);

    // The label is still awaited, so the desk stays on PrintTape and nothing has reached the
    // printer.
    EXPECT_EQ(t.current, Screen::PrintTape);
    EXPECT_EQ(t.row(23), "    LABEL FOR TAPE: " + std::string(60, ' '));
    // printTape blanks row 24 from column 5, which removes the sub menu's continue line.
    EXPECT_EQ(t.row(24), std::string(80, ' '));
    EXPECT_EQ(t.hc.cursorRow(), 23);
    // Column 21 is 5 plus the 16 characters of 'LABEL FOR TAPE: '.
    EXPECT_EQ(t.hc.cursorCol(), 21);
    EXPECT_EQ(t.printer.bytes, "");
}

TEST(PrintedTapeTest, SubMenuComesBackAndPrintsAgain) {
    AddingDesk t(ChooseToPrint + "{Wait}SHOP, 2{Enter}{Wait}5{Enter}{Wait}AGAIN{Enter}");
    runTape(t);

    const std::string amounts =
        amountLine({"10.00", "20.00", "0.00", "0.00", "0.00"}) + CrLf + totalLine("$30.00") + CrLf;
    // Both printouts carry the same tape, 10.00 and 20.00 totalling $30.00, each under its own
    // label, and the comma in 'SHOP, 2' is printed as typed.
    EXPECT_EQ(t.printer.bytes, "SHOP, 2" + CrLf + CrLf + amounts + "AGAIN" + CrLf + CrLf + amounts);
    EXPECT_EQ(t.printer.printouts, 2);
    EXPECT_EQ(t.current, Screen::TapeSubMenu);
    EXPECT_EQ(t.text(23, 4, 12), "WHAT NUMBER ");
    EXPECT_EQ(t.text(23, 20, 58), SubMenu);
    EXPECT_EQ(t.text(24, 20, 31), "  OR PRESS <ENTER> TO CONTINUE.");
    // The tape stays on screen through both printouts.
    EXPECT_EQ(t.text(2, 2, 18), "1.           10.00");
}


// A printer that is not ready raises its code from the printed tape and nothing is counted as printed.
TEST(PrintedTapeTest, PrinterNotReadyRaisesItsCode) {
    for (const int code : {err::DeviceTimeout, err::OutOfPaper, err::DeviceIoError}) {
        AddingDesk t("ONE{Enter}");
        t.state.tapeEntry[1] = t.state.tapeTotal = 12.5;
        // failBegin makes the fixture printer fail with this code as a printout begins.
        t.printer.failBegin = code;
        t.runFrom(Screen::PrintTape);
        EXPECT_EQ(t.error, code);
        EXPECT_EQ(t.current, Screen::PrintTape) << code;
        EXPECT_EQ(t.printer.printouts, 0) << code;
        EXPECT_EQ(t.printer.bytes, "") << code;
    }
}

}  // namespace
}  // namespace calc
