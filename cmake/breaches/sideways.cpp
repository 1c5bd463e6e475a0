// Must not build in the checkbook's view: one screen family never reaches into another.
#include "checkbook/checkbook.hpp"
#include "adding/adding.hpp"  // the breach
