// Adding machine paths that go through calcmain's shell: the main menu drawn and chosen again,
// and the handler's message after an overflow or a printer that is not ready.
#include <gtest/gtest.h>

#include <string>

#include "console/error.hpp"
#include "testsupport/desk_fixture.hpp"

namespace calc {
namespace {

// Main menu choice 1 and a tape of 10.00 and 20.00 ended by "/"; the sub menu follows.
const std::string ThirtyTape = "1{Enter}1000{Enter}2000{Enter}/{Enter}";

const std::string PlainHint = "DECIMAL POINT IS AUTOMATIC.   USE - NUMBER TO SUBTRACT.   ENTER / FOR MENU.";

// A tape totalled at 123.45, then the sub menu's MULTIPLY or DIVIDE.
const std::string TotalledTape = "1{Enter}12345{Enter}/{Enter}{Wait}";
const std::string ToMultiply = TotalledTape + "2{Enter}";
const std::string ToDivide = TotalledTape + "3{Enter}";

const std::string Offer = " PRESS <ENTER> KEY TO KEEP BALANCE OR ENTER A NEW NUMBER ";

const std::string NotReady = "PRINTER NOT READY!     PRESS ANY KEY WHEN READY";
const std::string SubMenu = "1.CLR/ADD  2.MULTIPLY  3.DIVIDE  4.MAIN MENU  5.PRINT TAPE";
const std::string CrLf = "\r\n";

TEST(TapeMenuTest, MainMenuDropsTheTotals) {
    // After a continue the balance would be offered again; MAIN MENU drops it.
    TestDesk t(ThirtyTape + "{Wait}{Enter}/{Enter}{Wait}4{Enter}");
    t.runFrom(Screen::MainMenu);
    EXPECT_EQ(t.desk.current, Screen::MainMenu);
    EXPECT_EQ(t.text(11, 36, 9), "Main Menu");
    EXPECT_EQ(t.desk.adding.tapeTotal, 0.0);
    EXPECT_EQ(t.desk.adding.carriedBalance, 0.0);

    TestDesk again(ThirtyTape + "{Wait}{Enter}/{Enter}{Wait}4{Enter}1{Enter}");
    again.runFrom(Screen::MainMenu);
    EXPECT_EQ(again.text(23, 3, 75), PlainHint);
    EXPECT_EQ(again.desk.current, Screen::OfferBalance);
}

TEST(MulDivTest, MainMenuChoiceDropsTheTotals) {
    for (const std::string& path : {ToMultiply + "2{Enter}3{Enter}", ToDivide + "2{Enter}3{Enter}"}) {
        TestDesk t(path + "{Wait}4{Enter}1{Enter}");
        t.runFrom(Screen::MainMenu);
        EXPECT_EQ(t.desk.adding.carriedBalance, 0.0);
        EXPECT_EQ(t.desk.adding.tapeTotal, 0.0);
        // The new tape offers no balance.
        EXPECT_EQ(t.text(23, 3, 75),
                  "DECIMAL POINT IS AUTOMATIC.   USE - NUMBER TO SUBTRACT.   ENTER / FOR MENU.");
        EXPECT_EQ(t.desk.current, Screen::OfferBalance);
    }
}

// An overflow abandons the box before its result row is written and goes through the
// handler to the main menu; a balance carried earlier survives the jump.
TEST(MulDivTest, OverflowGoesThroughTheHandler) {
    struct Case {
        std::string box;
        int resultRow;
    };
    // Continue once so that a balance of 123.45 is being carried, then total line 1 again.
    const std::string carried = TotalledTape + "{Enter}/{Enter}{Wait}";
    for (const auto& c : {Case{"2{Enter}1E300{Enter}1E300{Enter}", 10}, Case{"3{Enter}1E300{Enter}1E-300{Enter}", 20},
                          Case{"2{Enter}-1D200{Enter}1e200{Enter}", 10}}) {
        TestDesk t(carried + c.box);
        t.runFrom(Screen::MainMenu);
        EXPECT_EQ(t.text(c.resultRow, 61, 19), std::string(19, ' ')) << c.box;
        EXPECT_EQ(t.text(23, 15, 47), "PRINTER NOT READY!     PRESS ANY KEY WHEN READY") << c.box;

        TestDesk after(carried + c.box + "{Wait}x1{Enter}");
        after.runFrom(Screen::MainMenu);
        EXPECT_DOUBLE_EQ(after.desk.adding.carriedBalance, 123.45) << c.box;
        EXPECT_EQ(after.text(23, 5, 57), Offer) << c.box;
        EXPECT_EQ(after.desk.current, Screen::OfferBalance) << c.box;
    }
}

// Where the printer fails: before the first byte, at the 10th byte, or when the printout ends.
enum class Stage { Begin, Byte, End };

void failPrinter(RecordingPrinter& printer, Stage stage, int code) {
    switch (stage) {
    case Stage::Begin: printer.failBegin = code; break;
    case Stage::Byte:
        printer.failWith = code;
        printer.failAfter = 9;
        break;
    case Stage::End: printer.failEnd = code; break;
    }
}

TEST(PrintedTapeTest, PrinterNotReadyTwiceInARowGoesBackToTheSubMenuEachTime) {
    // Label, a key for the message, 5 again, label again.
    const std::string twice = "ONE{Enter}{Wait}k{Wait}5{Enter}{Wait}TWO{Enter}";
    for (const Stage stage : {Stage::Begin, Stage::Byte, Stage::End}) {
        for (const int code : {err::DeviceTimeout, err::OutOfPaper, err::DeviceIoError, err::DeviceFault}) {
            const std::string name =
                "stage " + std::to_string(static_cast<int>(stage)) + " code " + std::to_string(code);
            {
                // The second failure shows the message and waits for a key.
                TestDesk t(twice);
                t.desk.adding.tapeEntry[1] = t.desk.adding.tapeTotal = 12.5;
                failPrinter(t.printer, stage, code);
                t.runFrom(Screen::PrintTape);
                EXPECT_EQ(t.row(23), std::string(14, ' ') + NotReady + std::string(19, ' ')) << name;
                EXPECT_EQ(t.desk.current, Screen::PrintTape) << name;
                EXPECT_EQ(t.printer.printouts, 0) << name;
            }
            {
                // A key takes it back to the sub menu, with the tape and its total unchanged.
                TestDesk t(twice + "{Wait}k");
                t.desk.adding.tapeEntry[1] = t.desk.adding.tapeTotal = 12.5;
                failPrinter(t.printer, stage, code);
                t.runFrom(Screen::PrintTape);
                EXPECT_EQ(t.desk.current, Screen::TapeSubMenu) << name;
                EXPECT_EQ(t.row(23), "   WHAT NUMBER     " + SubMenu + "   ") << name;
                EXPECT_EQ(t.desk.adding.tapeTotal, 12.5) << name;
            }
        }
    }
}

TEST(PrintedTapeTest, PrintoutCutShortLeavesItsColumnForTheNextLabel) {
    struct Case {
        std::string label;
        std::string next;  // what the next printout starts with
    };
    // The failed printout stops at column 23 of its first amount line.
    const Case cases[] = {
        {"XYZ", "XYZ" + CrLf + CrLf},
        {std::string(58, 'W'), CrLf + std::string(58, 'W') + CrLf + CrLf},
    };
    for (const Case& c : cases) {
        TestDesk t("ABC{Enter}{Wait}k");
        t.printer.failWith = err::OutOfPaper;
        t.printer.failAfter = 30;
        t.runFrom(Screen::PrintTape);
        ASSERT_EQ(t.desk.current, Screen::TapeSubMenu);
        ASSERT_EQ(t.session.printer.printerColumn(), 23);

        t.printer.failWith = 0;
        t.printer.bytes.clear();
        t.type(c.label + "{Enter}");
        t.runFrom(Screen::PrintTape);
        EXPECT_EQ(t.printer.bytes.substr(0, c.next.size()), c.next) << c.label;
        EXPECT_EQ(t.printer.printouts, 1) << c.label;
    }
}

}  // namespace
}  // namespace calc
