#pragma once
// What every screen of calcmain works with: the console, the four colour pairs, the
// printer channel, the clock, the files port and the folder the text files are read from.
#include <string>
#include <string_view>
#include <vector>

#include "desk/clock.hpp"
#include "desk/files.hpp"
#include "console/console.hpp"
#include "desk/printer.hpp"
#include "desk/tape_roll.hpp"

namespace calc {

// Colour numbers are held as 32-bit floats and rounded when handed to setColours.
struct ColourPair {
    float fg = 0;
    float bg = 0;
};

struct Palette {
    ColourPair notice, highlight, normal, spare;
};

class Session {
public:
    Session(Console& con, PrinterPort& port, const Clock& today, Files& fileStore, std::string dataFolder = ".")
        : console(con), printer(port), clock(today), files(fileStore), folder(std::move(dataFolder)), pageFolders{folder} {}

    void setPair(const ColourPair& pair);
    void setNormal() { setPair(palette.normal); }
    void setHighlight() { setPair(palette.highlight); }
    // Places the cursor and writes the text in the colours in force.
    void writeAt(int row, int column, std::string_view text, LineEnd end = LineEnd::Yes);
    // Places the cursor, writes the text in the highlight pair and sets the normal pair again.
    void writeHighlighted(int row, int column, std::string_view text, LineEnd end = LineEnd::Yes);
    // Places the cursor and reads a line with the prompt (no "? ").
    std::string readAt(int row, int column, std::string_view prompt = {});

    Console& console;
    Palette palette;
    PrinterChannel printer;
    const Clock& clock;
    Files& files;
    std::string folder;
    // Where a text page is looked for, in order: the data folder first (a user's own edited
    // pages win), then any the start-up adds (the installation's pages).
    std::vector<std::string> pageFolders;
    // Where the tapes are kept; by default nowhere.
    TapeRoll* roll = &TapeRoll::none();
};

}  // namespace calc
