// Must not build as a production library, even one whose view holds testsupport/: no program
// carries a test double.
#include "desk/printer.hpp"
#include "testsupport/recording_printer.hpp"  // the breach
