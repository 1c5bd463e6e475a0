#pragma once
// The one way a test makes a system call of the platform fail: while a ReplacedCalls lives, the
// members of calls() stand in for the system's own (the terminal's output and modes, the
// files); the system's own are back when it ends.
#include "platform/system_calls.hpp"

namespace calc {

class ReplacedCalls {
public:
    ReplacedCalls() : before_(systemCalls()) {}
    ~ReplacedCalls() { systemCalls() = before_; }
    ReplacedCalls(const ReplacedCalls&) = delete;
    ReplacedCalls& operator=(const ReplacedCalls&) = delete;

    // The calls in use, to put failing ones in place of.
    SystemCalls& calls() { return systemCalls(); }
    // Puts the system's own calls back before the end of the scope.
    void putBack() { systemCalls() = realSystemCalls(); }

private:
    SystemCalls before_;
};

}  // namespace calc
