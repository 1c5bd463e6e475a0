// Must not build in the console's view: an absolute path reaches a system header as surely as
// a name in angle brackets.
#include "console/console.hpp"
#include "/usr/include/termios.h"  // the breach
