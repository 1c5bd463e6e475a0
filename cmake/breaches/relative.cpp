// Must not build in the adding machine's view: a path relative to the file reaches the
// checkbook all the same, and the compiler would find it.
#include "adding/adding.hpp"
#include "../../checkbook/checkbook.hpp"  // the breach
