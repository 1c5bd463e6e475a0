#include "profit/text_page.hpp"

#include <memory>

#include "console/error.hpp"
#include "console/file_path.hpp"

namespace calc {

namespace {

// The most of one line that is kept: a whole screen of cells. The rest of a longer line is
// skipped, so that one endless line neither fills the memory nor keeps the page busy.
constexpr std::size_t LongestLine = 25 * 80;

// The next line without its line end (LF or CR LF); the bytes are kept as they are.
// Raises 62 when the file has no more lines.
std::string readTextLine(ByteSource& file) {
    std::string line;
    std::size_t length = 0;
    int c = 0;
    int last = 0;
    while ((c = file.get()) >= 0 && c != '\n') {
        if (length++ < LongestLine) line += static_cast<char>(c);
        last = c;
    }
    if (c < 0 && length == 0) raiseError(err::InputPastEnd);
    if (c == '\n' && last == '\r' && length <= LongestLine) line.pop_back();
    return line;
}

// Opens the page from the first of the session's page folders that has it. Only a missing page
// (or one that is no regular file) falls through to the next folder; any other failure is the
// user's to see.
std::unique_ptr<ByteSource> openFirstPage(Session& s, std::string_view fileName) {
    const auto& folders = s.pageFolders;
    for (std::size_t i = 0; i + 1 < folders.size(); ++i) {
        try {
            return s.files.openForReading(inFolder(folders[i], fileName));
        } catch (const RaisedError& e) {
            if (e.code() != err::FileNotFound) throw;
        }
    }
    return s.files.openForReading(inFolder(folders.empty() ? s.folder : folders.back(), fileName));
}

}  // namespace

void textPage(Session& s, std::string_view fileName, std::span<std::string> table, int column) {
    {
        // A FIFO, a device or a folder is taken for a missing page; past its bound a file has ended.
        const auto file = openFirstPage(s, fileName);
        for (auto& line : table) line = readTextLine(*file);
    }
    int row = 1;
    for (const auto& line : table) {
        s.console.placeCursor(row++, column);
        s.console.writeText(line, LineEnd::No);
    }
}

}  // namespace calc
