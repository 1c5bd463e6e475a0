#include "checkbook/checkbook.hpp"

namespace calc {

Screen runCheckbook(Screen, Session&, AddingState&, CheckbookState&) { return Screen::MainMenu; }

}  // namespace calc
