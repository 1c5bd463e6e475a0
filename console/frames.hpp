#pragma once
// The shared layout of the adding machine, the calculator and the checkbook: a single-line
// frame around rows 1-22, the message row 23 and the hint row 24, and the routines that
// blank fixed regions of it.
#include <string>

#include "console/session.hpp"

namespace calc {

// The values of the multiply/divide panel; clearMulDivPanel resets them with the panel.
struct MulDivValues {
    double multiplicand = 0, multiplier = 0, product = 0;
    double dividend = 0, divisor = 0, quotient = 0;
    std::string multiplicandText, multiplierText, dividendText, divisorText;
};

void drawTapeFrame(Session& s);
void drawFirstDivider(Session& s);
void drawSecondDivider(Session& s);
void restoreBottomRule(Session& s);
void clearMessageRow(Session& s);
void clearHintRow(Session& s);
void clearTapeArea(Session& s);
void clearMulDivPanel(Session& s, MulDivValues& values);

}  // namespace calc
