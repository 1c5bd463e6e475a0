// Must not build in the console's view: the model never touches the terminal, though the
// compiler would find the system's header.
#include "console/console.hpp"
#include <termios.h>  // the breach
