#pragma once
// The clock port for tests: the date and the time of day a test sets, the same every day.
#include "desk/clock.hpp"

namespace calc {

class FixedClock : public Clock {
public:
    FixedClock() = default;
    explicit FixedClock(Date day, TimeOfDay at = {}) : date(day), time(at) {}
    Date today() const override { return date; }
    TimeOfDay timeOfDay() const override { return time; }

    Date date{2026, 12, 13};
    TimeOfDay time{};
};

}  // namespace calc
