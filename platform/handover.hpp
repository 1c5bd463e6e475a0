#pragma once
// The console carried from monsetup to calcmain: the cells, the colours in force and the
// cursor travel in an anonymous in-memory file that calcmain inherits across exec. Nothing
// on the command line or in the environment points at it; calcmain finds it by its name.
#include <optional>

#include "console/screen.hpp"

namespace calc {

// The screen written to an inheritable in-memory file; closed again when the program goes
// on instead of being replaced (a failed start).
class Handover {
public:
    // When the file cannot be made, nothing is handed over and calcmain starts blank.
    explicit Handover(const ScreenBuffer& screen);
    ~Handover();
    Handover(const Handover&) = delete;
    Handover& operator=(const Handover&) = delete;

    bool ready() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The screen handed over by the program that started this one, or nothing for a program
// started on its own. Takes the file: a second call finds nothing.
std::optional<ScreenBuffer> receiveHandover();

}  // namespace calc
