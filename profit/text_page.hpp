#pragma once
// The read-then-show step of the three profit pages: a fixed number of lines read from a
// plain text file, then shown one per screen row from a fixed column.
#include <span>
#include <string>
#include <string_view>

#include "desk/session.hpp"

namespace calc {

// Reads table.size() lines of the named file into the table, closes it, then writes line i
// at row i, column `column`, with no line end. The file is taken from the first of the
// session's page folders that holds it as a regular file; a file missing from all of them
// raises 53 and a file with fewer lines raises 62 (past FileReadLimit bytes a file counts as
// ended); nothing is shown in either case.
// A line keeps at most its first 2000 bytes (a whole screen); the rest of it is skipped.
void textPage(Session& s, std::string_view fileName, std::span<std::string> table, int column);

}  // namespace calc
