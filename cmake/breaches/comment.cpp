// Must not build in the adding machine's view: a comment before the directive hides it from a
// reader of lines, never from the compiler.
#include "adding/adding.hpp"
/* note */ #include "../../checkbook/checkbook.hpp"  // the breach
