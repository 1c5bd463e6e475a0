// Must not compile in a screen family's test view: a family is tested without the shell above it.
#include "shell/desk.hpp"
