#include "console/colour_file.hpp"
