// Must not build in the adding machine's view: #import includes a header as #include does.
#include "adding/adding.hpp"
#import "../../checkbook/checkbook.hpp"  // the breach
