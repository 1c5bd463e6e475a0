#include "console/amount.hpp"
