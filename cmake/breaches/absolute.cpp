// Must not build in any view: an absolute path ties the source to one machine and reaches
// past every view.
#include "console/console.hpp"
#include "/usr/include/termios.h"  // the breach
