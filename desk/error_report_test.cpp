/*
 * Checks that a report started mid-line in other colours lands at row 11 column 1 in colours 7 on
 * 0.
 */
#include "desk/error_report.hpp"

#include <gtest/gtest.h>

#include "testsupport/headless.hpp"

namespace calc {
namespace {

TEST(ErrorReportTest, ShowsCodeAndLocationInLightGreyAfterALineEnd) {
    const RaisedError e(53, 120);
    EXPECT_EQ(errorReportText(e), "Error 53  at pgm-ctr: 120 ");
    HeadlessConsole hc;
    hc.console.setColours(15, 1);
    hc.console.placeCursor(10, 16);
    hc.console.writeText("PRESS ANY KEY", LineEnd::No);
    // The cursor sits after "PRESS ANY KEY" on row 10, so the line end moves it to row 11 column
    // 1.
    errorReport(hc.console, e);
    EXPECT_EQ(hc.text(11, 1, 26), "Error 53  at pgm-ctr: 120 ");
    EXPECT_EQ(hc.attr(11, 1), attrOf(7, 0));
}

}  // namespace
}  // namespace calc
