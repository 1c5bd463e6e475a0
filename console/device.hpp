#pragma once
// What the console model needs from a real display, keyboard and speaker.
#include <optional>

#include "console/key.hpp"
#include "console/screen.hpp"

namespace calc {

class ConsoleDevice {
public:
    virtual ~ConsoleDevice() = default;
    // Brings the display up to date with the cells before the program looks at the keyboard.
    virtual void show(const ScreenBuffer& screen) = 0;
    // Takes the next key; with wait, blocks until one arrives, else returns nothing at once.
    virtual std::optional<Key> readKey(bool wait) = 0;
    virtual void discardTypeAhead() = 0;
    // Starts the bell tone and returns at once.
    virtual void bell() = 0;
};

}  // namespace calc
