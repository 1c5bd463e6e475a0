// Must not build in the adding machine's view: "%:" is "#" spelt as a digraph.
#include "adding/adding.hpp"
%:include "../../checkbook/checkbook.hpp"  // the breach
