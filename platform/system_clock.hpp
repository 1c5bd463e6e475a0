#pragma once
#include "desk/clock.hpp"

namespace calc {

// Today's date from the system clock, in local time.
class SystemClock : public Clock {
public:
    Date today() const override;
    TimeOfDay timeOfDay() const override;
};

}  // namespace calc
