#include "console/colour_file.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "console/error.hpp"
#include "console/file_path.hpp"
#include "console/number.hpp"

namespace calc {

namespace {

constexpr char endOfFileByte = 26;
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
    constexpr double largest = std::numeric_limits<float>::max();
    if (std::fabs(value) <= largest) {
        return static_cast<float>(value);
    }
    return value < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
}

}  // namespace

std::string colourFileBytes(const ColourSet& set) {
    std::string bytes;
    for (std::size_t pair = 0; pair < set.size(); pair += 2) {
        writePair(bytes, set[pair], set[pair + 1]);
    }
    appendLine(bytes, ninthValue);
    return bytes;
}

int NumberReader::peek() {
    if (pos_ == bytes_.size() && file_ != nullptr) {
        bytes_.resize(4096);
        const std::size_t got = std::fread(bytes_.data(), 1, bytes_.size(), file_);
        bytes_.resize(got);
        pos_ = 0;
        if (got == 0 && std::ferror(file_)) {
            raiseError(diskErrorCode(errno));
        }
    }
    if (pos_ >= bytes_.size() || bytes_[pos_] == endOfFileByte) {
        return -1;
    }
    return static_cast<unsigned char>(bytes_[pos_]);
}

double NumberReader::next() {
    auto at = [this](char c) { return peek() == c; };

    while (at(' ')) {
        ++pos_;
    }
    if (peek() < 0) {
        raiseError(err::InputPastEnd);
    }

    std::string text;
    while (peek() >= 0 && text.size() < maxNumberText && !at(' ') && !at(',') && !at('\r') && !at('\n')) {
        text += bytes_[pos_++];
    }

    if (at(',')) {
        ++pos_;  // the comma ends this number; nothing more is skipped
    } else if (at(' ') || at('\r') || at('\n')) {
        while (at(' ') || at('\t')) {
            ++pos_;
        }
        if (at(',')) {
            ++pos_;
        } else if (at('\r')) {
            ++pos_;
            while (at('\n')) {
                ++pos_;
            }
        } else if (at('\n')) {
            ++pos_;
            if (at('\r') || at('\n')) {
                ++pos_;
            }
            while (at('\n')) {
                ++pos_;
            }
        }
    }
    return numericValue(text);
}

void readColourFile(const std::string& folder, std::array<float, 8>& values) {
    const std::string path = inFolder(folder, ColourFileName);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        raiseError(diskErrorCode(errno));
    }
    NumberReader reader(file.get());
    for (float& value : values) {
        value = toFloat(reader.next());
    }
}

}  // namespace calc
