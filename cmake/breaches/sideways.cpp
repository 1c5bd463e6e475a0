// Must not compile in the checkbook's view: one screen family never reaches into another.
#include "adding/adding.hpp"
