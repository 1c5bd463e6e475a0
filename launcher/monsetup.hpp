#pragma once
// monsetup: asks whether the monitor is monochrome or colour, writes the matching colour
// scheme file, shows the start message and waits for a key; then calcmain takes over.
#include <string>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/colour_file.hpp"
#include "console/console.hpp"
#include "console/error.hpp"

namespace calc {

enum class Monitor { Monochrome, Colour };

// The typed line without its leading blanks, cut before its first comma.
std::string monitorAnswer(std::string_view typed);
// "M" or "m" monochrome, "C" or "c" colour; any other answer selects nothing.
std::optional<Monitor> monitorFrom(std::string_view answer);

// Replaces the colour file in folder with the set. The bytes go to a temporary file in the
// same folder that is renamed over the colour file, so the file is always whole; a folder
// that takes no new files has its colour file written in place, only when it is a regular
// file and never through a link. Raises the disk's error code when the file cannot be
// written, a read-only colour file, a link or a FIFO in place included.
void writeColourFile(const std::string& folder, const ColourSet& set);
// The built-in list written at the start (the colour monitor's values).
void writeDefaultSet(const std::string& folder);

// The question screen, asked again on a cleared screen until the answer selects a monitor.
Monitor askMonitor(Console& console);

// The launcher's run in folder: the default set, the question, the chosen set, the start
// message and the key wait, then startCalcmain (which does not return when it succeeds).
// Returns the error that ended the launcher; errorReport is on the console then.
std::optional<RaisedError> runMonsetup(Console& console, const std::string& folder,
                                       const std::function<void()>& startCalcmain);

}  // namespace calc
