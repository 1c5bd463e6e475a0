// Must not compile in the console's view: the model knows nothing of the screens above it.
#include "desk/session.hpp"
