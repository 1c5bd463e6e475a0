#pragma once
// The shared layout of the adding machine, the calculator and the checkbook: a single-line
// frame around rows 1-22, the message row 23 and the hint row 24, and the routines that
// blank fixed regions of it.
#include <string>

#include "desk/session.hpp"

namespace calc {

void drawTapeFrame(Session& s);
void drawFirstDivider(Session& s);
void drawSecondDivider(Session& s);
void restoreBottomRule(Session& s);
void clearMessageRow(Session& s);
void clearHintRow(Session& s);
void clearTapeArea(Session& s);

}  // namespace calc
