#pragma once
// What the key-stream and colour-file targets share: a file written anew, keys made from bytes,
// and one whole headless calcmain run with the checks that hold after every key.
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "fuzz/targets.hpp"
#include "testsupport/desk_fixture.hpp"
#include "testsupport/key_script.hpp"
#include "testsupport/temp_folder.hpp"

namespace calc::fuzz {

// Writes the file anew in the folder (a TempFolder of the target's: libFuzzer ends without its
// destructor, so scripts/fuzz.sh points TMPDIR into a scratch folder it removes).
void writeNew(const std::filesystem::path& folder, std::string_view fileName, std::string_view bytes);

// Keys from bytes, at most maxKeys of them:
//   0x00 s       the key without a character whose scan code is s
//   0x01-0x7F    the character of that code (Backspace 8, Tab 9, Enter 13, Esc 27)
//   0x80-0x95    F1-F12, Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del
//   0x96         a wait: the keys after it are typed once the program waits
//   0x97-0xFF    the character of that code
std::vector<KeySlot> keysFrom(Input bytes, std::size_t maxKeys);

// How the recording printer behaves in a run, from one byte: bits 0-2 choose the condition
// (ready, out of paper, input/output error, time-out after some bytes; not ready or out of
// paper at the start of every printout; a fault at its end; ready), bits 3-6 how many
// bytes, times 16, are taken before the condition applies.
void setUpPrinter(RecordingPrinter& printer, std::uint8_t byte);

enum class RunEnd { Quit, KeysUsedUp, ErrorReport };

// Runs calcmain from start-up in the folder until QUIT, the end of the keys or errorReport.
// Checks the cursor before every key, the blank screen after QUIT and the printed lines.
RunEnd runCalcmainWith(const std::filesystem::path& folder, std::vector<KeySlot> keys, std::uint8_t printerByte);

}  // namespace calc::fuzz
