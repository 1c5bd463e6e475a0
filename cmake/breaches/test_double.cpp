// Must not build in the desk's view: the libraries of the programs see no test double.
#include "desk/printer.hpp"
#include "testsupport/recording_printer.hpp"  // the breach
