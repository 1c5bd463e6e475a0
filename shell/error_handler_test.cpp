#include "shell/error_handler.hpp"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "console/error.hpp"
#include "shell/dispatch.hpp"
#include "shell/start_up.hpp"
#include "testsupport/desk_fixture.hpp"
#include "testsupport/temp_folder.hpp"

namespace calc {
namespace {

constexpr std::string_view Message = "PRINTER NOT READY!     PRESS ANY KEY WHEN READY";

TEST(ErrorHandlerTest, PrinterCodesGoBackToTheSubMenuOthersToTheMainMenu) {
    struct Case {
        int code;
        Screen after;  // where the user is once the key is pressed
    };
    const Case cases[] = {
        {24, Screen::TapeSubMenu}, {25, Screen::TapeSubMenu}, {27, Screen::TapeSubMenu}, {57, Screen::TapeSubMenu},
        {5, Screen::MainMenu},     {6, Screen::MainMenu},     {11, Screen::MainMenu},    {53, Screen::MainMenu},
        {62, Screen::MainMenu},
    };
    for (const Case& c : cases) {
        TestDesk t("k");
        t.session.writeAt(23, 2, std::string(70, '#'));
        EXPECT_EQ(printerErrorHandler(t.session, c.code), c.after) << c.code;
        EXPECT_EQ(t.row(23), std::string(80, ' ')) << c.code;
    }
}

TEST(ErrorHandlerTest, ShowsTheMessageUntilAKey) {
    TestDesk t;
    EXPECT_THROW(printerErrorHandler(t.session, 27), ScriptEnded);
    EXPECT_EQ(t.text(23, 15, 47), Message);
    EXPECT_EQ(t.text(23, 2, 13), std::string(13, ' '));
}

// Puts a file of the bytes in the folder.
void write(const TempFolder& dir, const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
}

TEST(StartUpTest, ReadsThePairsAndShowsTheMenuInThem) {
    TempFolder dir;
    write(dir, "INST.DAT", " 7 \r\n 0 \r\n 0 \r\n 7 \r\n 15 \r\n 0 \r\n 31 \r\n 0 \r\n 0 \r\n");
    TestDesk t("", colourMonitorSet, dir.path());
    t.hc.console.setColours(7, 0);
    EXPECT_FALSE(t.runCalcmain());
    EXPECT_EQ(t.desk.current, Screen::MainMenu);
    EXPECT_EQ(t.attr(11, 36), attrOf(15, 0));
    EXPECT_EQ(t.attr(14, 29), attrOf(0, 7));
    EXPECT_EQ(t.attr(25, 23), attrOf(7, 0));
    EXPECT_EQ(t.row(23), std::string(80, ' '));
}

struct BadFileCase {
    const char* name;
    const char* bytes;  // nullptr: no file
    bool message;
};

class StartUpFaultTest : public ::testing::TestWithParam<BadFileCase> {};

// Colour numbers that were not read or are no colour numbers take the built-in values,
// so the menu stays readable; a missing or short file still goes through the handler.
TEST_P(StartUpFaultTest, HandlerPathAndReadableColours) {
    const auto& c = GetParam();
    TempFolder dir;
    if (c.bytes) write(dir, "INST.DAT", c.bytes);
    TestDesk t("x", colourMonitorSet, dir.path());
    t.hc.console.setColours(15, 9);
    EXPECT_FALSE(t.runCalcmain()) << c.name;
    EXPECT_EQ(t.desk.current, Screen::MainMenu) << c.name;
    EXPECT_EQ(t.text(11, 36, 9), "Main Menu") << c.name;
    EXPECT_EQ(t.attr(14, 29), attrOf(4, 7)) << c.name;
    EXPECT_EQ(t.attr(11, 36), attrOf(15, 1)) << c.name;
    // The handler's key wait takes the typed key; without it the key reaches the menu prompt.
    EXPECT_EQ(t.text(21, 15, 13), c.message ? "What Number  " : "What Number x") << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpFaultTest,
    ::testing::Values(BadFileCase{"missing", nullptr, true},
                      BadFileCase{"seven numbers", " 0 \r\n 9 \r\n 4 \r\n 7 \r\n 15 \r\n 9 \r\n 19 \r\n", true},
                      BadFileCase{"empty", "", true},
                      BadFileCase{"out of range", " 0 \r\n 9 \r\n 40 \r\n 7 \r\n 15 \r\n 99 \r\n 19 \r\n 9 \r\n 0 \r\n", false},
                      BadFileCase{"negative and huge", " 0 \r\n 9 \r\n -4 \r\n 7 \r\n 15 \r\n 1E9 \r\n 19 \r\n 9 \r\n", false}));

// The handler serves every error of the run: after the missing colour file sent the user to
// the main menu, a printer failure still leads back to the tape's sub menu.
TEST(ErrorHandlerTest, PrinterErrorAfterAnEarlierOtherError) {
    TempFolder dir;  // no colour file: error 53 at start-up
    const std::string toPrinter = "k1{Enter}1000{Enter}/{Enter}{Wait}5{Enter}{Wait}LABEL{Enter}";
    {
        TestDesk t(toPrinter, colourMonitorSet, dir.path());
        t.printer.failWith = err::OutOfPaper;
        EXPECT_FALSE(t.runCalcmain());
        EXPECT_EQ(t.text(23, 15, 47), Message);
    }
    TestDesk t(toPrinter + "{Wait}k", colourMonitorSet, dir.path());
    t.printer.failWith = err::OutOfPaper;
    EXPECT_FALSE(t.runCalcmain());
    EXPECT_EQ(t.desk.current, Screen::TapeSubMenu);
    EXPECT_EQ(t.text(23, 4, 12), "WHAT NUMBER ");
    EXPECT_EQ(t.text(23, 20, 9), "1.CLR/ADD");
    EXPECT_EQ(t.text(2, 2, 18), "1.           10.00");
    EXPECT_EQ(t.desk.adding.tapeTotal, 10.0);
}

TEST(StartUpTest, PaletteKeepsValidNumbersAndRoundsLater) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto p = paletteFrom({7, 0, 4.5f, 7, nan, 0, 31.4f, 15});
    EXPECT_EQ(p.notice.fg, 7);
    EXPECT_EQ(p.highlight.fg, 4.5f);
    EXPECT_EQ(p.normal.fg, 15);  // not read: built-in value
    EXPECT_EQ(p.spare.fg, 31.4f);
    EXPECT_EQ(paletteFrom({31.6f, 15.5f, 0, 0, 0, 0, 0, 0}).notice.fg, 0);  // rounds to 32
    EXPECT_EQ(paletteFrom({31.6f, 15.5f, 0, 0, 0, 0, 0, 0}).notice.bg, 9);  // rounds to 16
}

}  // namespace
}  // namespace calc
