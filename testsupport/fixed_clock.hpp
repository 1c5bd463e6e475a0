#pragma once
// The clock port for tests: the same date every day.
#include "desk/clock.hpp"

namespace calc {

class FixedClock : public Clock {
public:
    explicit FixedClock(Date day) : date(day) {}
    Date today() const override { return date; }

    Date date;
};

}  // namespace calc
