#include "platform/cell_look.hpp"

#include <array>
#include <string_view>

#include "console/screen.hpp"

namespace calc {

namespace {

// The PC counts blue, green and red as colour bits 0, 1 and 2; the terminal counts red, green,
// blue (black 0, red 1, green 2, yellow 3, blue 4, magenta 5, cyan 6, white 7).
constexpr std::array<short, 8> BaseColours = {0, 4, 2, 6, 1, 5, 3, 7};

// Brightness (luma, 0-255) of the sixteen PC colours as the colour display shows them.
constexpr std::array<int, 16> Luma = {0, 19, 100, 119, 51, 70, 101, 170, 85, 104, 185, 204, 135, 154, 235, 255};

// ASCII look-alikes of codes 0-31, 127 and 128-255.
constexpr std::string_view LowAscii = " oo****ooooo*d**><|!PS_|^v><L-^v";
constexpr std::string_view HighAscii =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--%%!<>"
    "###|++++++|+++++++++-++++++++=+++++++++++++#####"
    "aBGpSsutFOOd8fen=+><()/~o..vn2# ";

// Letters of the line-drawing set (as the terminal's description names them) for the codes that have one.
char lineDrawingLetter(std::uint8_t code) {
    switch (code) {
    case 179: case 186: return 'x';                                  // vertical
    case 196: case 205: return 'q';                                  // horizontal
    case 218: case 201: case 213: case 214: return 'l';              // top left
    case 191: case 187: case 183: case 184: return 'k';              // top right
    case 192: case 200: case 211: case 212: return 'm';              // bottom left
    case 217: case 188: case 189: case 190: return 'j';              // bottom right
    case 195: case 204: case 198: case 199: return 't';              // tee pointing right
    case 180: case 185: case 181: case 182: return 'u';              // tee pointing left
    case 193: case 202: case 207: case 208: return 'v';              // tee pointing up
    case 194: case 203: case 209: case 210: return 'w';              // tee pointing down
    case 197: case 206: case 215: case 216: return 'n';              // cross
    case 176: case 177: case 178: return 'a';                        // shades
    case 219: return '0';                                            // full block
    case 4: return '`';                                              // diamond
    case 7: case 249: case 250: case 254: return '~';                // bullet
    case 16: case 26: return '+';                                    // right arrow
    case 17: case 27: return ',';                                    // left arrow
    case 24: case 30: return '-';                                    // up arrow
    case 25: case 31: return '.';                                    // down arrow
    case 156: return '}';                                            // pound sign
    case 227: return '{';                                            // pi
    case 241: return 'g';                                            // plus/minus
    case 242: return 'z';                                            // greater or equal
    case 243: return 'y';                                            // less or equal
    case 248: return 'f';                                            // degree
    default: return 0;
    }
}

}  // namespace

short terminalColour(int pcColour) {
    return static_cast<short>(BaseColours[static_cast<std::size_t>(pcColour & 7)] + (pcColour & 8));
}

CellLook cellLook(std::uint8_t attr, ColourDepth depth) {
    const int fg = foregroundOf(attr);
    const int bg = backgroundOf(attr);
    CellLook look;
    look.hidden = fg == bg;
    look.blink = blinks(attr) && !look.hidden;
    switch (depth) {
    case ColourDepth::Sixteen:
        look.foreground = terminalColour(look.hidden ? (bg == 0 ? 7 : 0) : fg);
        look.background = terminalColour(bg);
        break;
    case ColourDepth::Eight:
        look.foreground = terminalColour(look.hidden ? (bg == 0 ? 7 : 0) : fg & 7);
        look.background = terminalColour(bg);
        look.bold = fg >= 8;
        break;
    case ColourDepth::None:
        // Light on dark stays as it is, dark on light becomes reverse video.
        look.reverse = !look.hidden && Luma[static_cast<std::size_t>(bg)] > Luma[static_cast<std::size_t>(fg)];
        look.bold = fg >= 8 && !look.reverse;
        break;
    }
    return look;
}

PlainGlyph plainGlyph(std::uint8_t code) {
    char ascii = '#';
    if (code < 32) ascii = LowAscii[code];
    else if (code < 127) ascii = static_cast<char>(code);
    else if (code >= 128) ascii = HighAscii[code - 128];
    return PlainGlyph{lineDrawingLetter(code), ascii};
}

}  // namespace calc
