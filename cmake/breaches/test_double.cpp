// Must not compile in the desk's view: the libraries of the programs see no test double.
#include "testsupport/recording_printer.hpp"
