#pragma once
// Starting calcmain in the launcher's place. The program is always the one installed beside
// the running executable, never one found through the current folder or PATH.
#include <string>
#include <string_view>
#include <vector>

namespace calc {

// The file of that name in the folder of the running executable. Raises 53 when there is
// no such file.
std::string programBesideThis(std::string_view name);

// Replaces this process with the program (these arguments, same environment and folder).
// Returns only by raising: 53 when the file is missing, the disk's code for other failures.
[[noreturn]] void replaceWith(const std::string& program, const std::vector<std::string>& arguments = {});

}  // namespace calc
