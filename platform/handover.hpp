#pragma once
// The console carried from monsetup to calcmain: the cells, the colours in force, the cursor
// and the terminal's modes from before monsetup changed anything travel in an anonymous in-memory file that calcmain inherits across exec. Nothing
// on the command line or in the environment points at it; calcmain finds it by its name.
#include <optional>
#include <termios.h>

#include "console/screen.hpp"

namespace calc {

// The screen written to an inheritable in-memory file; closed again when the program goes
// on instead of being replaced (a failed start).
class Handover {
public:
    // When the file cannot be made, nothing is handed over and calcmain starts blank.
    // modes: the terminal's modes to put back when the last program ends.
    explicit Handover(const ScreenBuffer& screen, const std::optional<termios>& modes = std::nullopt);
    ~Handover();
    Handover(const Handover&) = delete;
    Handover& operator=(const Handover&) = delete;

    bool ready() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The screen handed over by the program that started this one, or nothing for a program
// started on its own. Takes the file: a second call finds nothing. Modes handed over are
// given to the terminal guard as the ones to put back at the end (see useTerminalModesFound).
std::optional<ScreenBuffer> receiveHandover();

}  // namespace calc
