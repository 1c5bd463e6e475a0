#pragma once
// The clock port for tests: the same date every day.
#include "desk/clock.hpp"

namespace calc {

class FixedClock : public Clock {
public:
    explicit FixedClock(Date date) : date_(date) {}
    Date today() const override { return date_; }

private:
    Date date_;
};

}  // namespace calc
