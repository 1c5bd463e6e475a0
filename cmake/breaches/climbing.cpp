// Must not build in the adding machine's view: a path that climbs out of the view would reach
// the view of another target, here the shell's.
#include "adding/adding.hpp"
#include <../calc_shell/shell/desk.hpp>  // the breach
