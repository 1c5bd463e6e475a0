#pragma once
// Where an installed program finds its shipped files: beside its own executable, as the
// install lays them out (bin/../share/vortellibus), whatever the prefix.
#include <string>

namespace calc {

// The installation's folder of text pages, found from the running executable
// ("/usr/bin/calcmain" gives "/usr/share/vortellibus"); empty when the executable's path
// cannot be read. The folder need not exist (it does not in a build tree).
std::string installedPagesFolder();

// The same from a given executable path.
std::string pagesFolderFor(const std::string& executable);

// For the help texts: the installation's pages folder, or, where it does not exist (a copy
// that is not installed), a note that only the current folder counts.
std::string pagesFolderForHelp();

}  // namespace calc
