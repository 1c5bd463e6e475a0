#pragma once
// The real terminal behind the console model: renders the 80x25 cells through ncurses and
// turns terminal keys into the console's key codes. The only place that knows a terminal exists.
#include <optional>

#include "console/device.hpp"

namespace calc {

class Terminal : public ConsoleDevice {
public:
    Terminal();
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    void show(const ScreenBuffer& screen) override;
    std::optional<Key> readKey(bool wait) override;
    void discardTypeAhead() override;
    void bell() override;

    // Leaves the terminal as it was found; safe to call more than once.
    void restore();
};

}  // namespace calc
