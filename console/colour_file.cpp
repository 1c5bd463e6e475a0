/*
 * Writes and reads the colour scheme file. colourFileBytes writes each foreground and background
 * pair as two lines of plain number text ending in CR LF, then the ninth value. NumberReader
 * returns one number per next() call, from a held string or from a ByteSource, and treats byte 26
 * as the end; readColourNumbers reads eight numbers in turn into floats.
 */
#include "console/colour_file.hpp"

#include <cmath>
#include <limits>

#include "console/error.hpp"
#include "console/number.hpp"

namespace calc {

namespace {

// peek reports this byte as the end, so nothing after it is ever read.
constexpr char endOfFileByte = 26;
// When a number's text reaches this length, collecting stops without skipping anything, and the
// next call goes on from the remaining characters.
constexpr std::size_t maxNumberText = 255;

void appendLine(std::string& bytes, double value) {
    bytes += plainNumber(value).view();
    bytes += "\r\n";
}

// One colour pair: the foreground line, then the background line.
void writePair(std::string& bytes, int foreground, int background) {
    appendLine(bytes, foreground);
    appendLine(bytes, background);
}

// A float of the value; values beyond the float range become infinities, which the
// rounding to an integer later reports as an overflow.
float toFloat(double value) {
    // NaN fails the comparison and is not negative, so it becomes plus infinity.
    constexpr double largest = std::numeric_limits<float>::max();
    if (std::fabs(value) <= largest) {
        return static_cast<float>(value);
    }
    return value < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
}

}  // namespace

std::string colourFileBytes(const ColourSet& set) {
    std::string bytes;
    // Steps two at a time, so set[pair] is the foreground and set[pair + 1] the background: four
    // pairs for the eight entries.
    for (std::size_t pair = 0; pair < set.size(); pair += 2) {
        writePair(bytes, set[pair], set[pair + 1]);
    }
    appendLine(bytes, ninthValue);
    return bytes;
}

int NumberReader::peek() {
    int c = -1;
    if (file_ != nullptr) {
        c = file_->peek();
    } else if (pos_ < bytes_.size()) {
        c = static_cast<unsigned char>(bytes_[pos_]);
    }
    return c == endOfFileByte ? -1 : c;
}

// Called only after peek has shown a byte, so pos_ never passes the end.
void NumberReader::skip() {
    if (file_ != nullptr) {
        file_->get();
    } else {
        ++pos_;
    }
}

double NumberReader::next() {
    auto at = [this](char c) { return peek() == c; };

    // Only spaces are skipped before a number, not tabs.
    while (at(' ')) {
        skip();
    }
    if (peek() < 0) {
        raiseError(err::InputPastEnd);
    }

    std::string text;
    while (peek() >= 0 && text.size() < maxNumberText && !at(' ') && !at(',') && !at('\r') && !at('\n')) {
        text += static_cast<char>(peek());
        skip();
    }

    if (at(',')) {
        skip();  // the comma ends this number; nothing more is skipped
    } else if (at(' ') || at('\r') || at('\n')) {
        // After a space, CR or LF, spaces and tabs are skipped, then one comma, or a CR with any
        // LFs after it, or an LF with one more CR or LF and then any LFs. For "15 , 9\r\n" the
        // first call skips " , " and the second skips "\r\n". Any other byte is left for the next
        // call.
        while (at(' ') || at('\t')) {
            skip();
        }
        if (at(',')) {
            skip();
        } else if (at('\r')) {
            skip();
            while (at('\n')) {
                skip();
            }
        } else if (at('\n')) {
            skip();
            if (at('\r') || at('\n')) {
                skip();
            }
            while (at('\n')) {
                skip();
            }
        }
    }
    return numericValue(text);
}

void readColourNumbers(ByteSource& file, std::array<float, 8>& values) {
    NumberReader reader(file);
    for (float& value : values) {
        value = toFloat(reader.next());
    }
}

}  // namespace calc
