// Must not build in the console's view: the model knows nothing of the screens above it.
#include "console/screen.hpp"
#include "desk/session.hpp"  // the breach
