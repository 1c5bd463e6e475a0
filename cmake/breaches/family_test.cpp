// Must not build in a screen family's test view: a family is tested without the shell above it.
#include "testsupport/family_fixture.hpp"
#include "shell/desk.hpp"  // the breach
