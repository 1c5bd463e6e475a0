#include "adding/printed_tape.hpp"

namespace calc {

Screen printTape(Session&, AddingState&) { return Screen::TapeSubMenu; }

}  // namespace calc
