#include "profit/text_page.hpp"

#include <cerrno>
#include <fstream>

#include "console/error.hpp"

namespace calc {

namespace {

// The next line without its line end (LF or CR LF); the bytes are kept as they are.
// Raises 62 when the file has no more lines.
std::string readTextLine(std::ifstream& file) {
    std::string line;
    if (!std::getline(file, line)) raise(err::InputPastEnd);
    if (!line.empty() && line.back() == '\r' && !file.eof()) line.pop_back();
    return line;
}

}  // namespace

void textPage(Session& s, std::string_view fileName, std::span<std::string> table, int column) {
    errno = 0;
    std::ifstream file(s.folder / fileName, std::ios::binary);
    if (!file) raise(errno != 0 ? diskErrorCode(errno) : err::FileNotFound);
    for (auto& line : table) line = readTextLine(file);
    file.close();
    int row = 1;
    for (const auto& line : table) {
        s.console.placeCursor(row++, column);
        s.console.writeText(line, LineEnd::No);
    }
}

}  // namespace calc
