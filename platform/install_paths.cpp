#include "platform/install_paths.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "console/file_path.hpp"
#include "platform/system_calls.hpp"

namespace calc {

std::string pagesFolderFor(const std::string& executable) {
    // Each leading "../" of the installed layout's relative path is taken off the program's
    // folder, so the folder is named without dot-dots.
    std::string folder = folderOf(executable);
    std::string_view rest = CALC_PAGES_FROM_PROGRAM;
    while (rest.substr(0, 3) == "../") {
        folder = folderOf(folder);
        rest.remove_prefix(3);
    }
    return inFolder(folder, rest);
}

std::string installedPagesFolder() {
    const std::string exe = runningProgram();
    if (exe.empty()) return {};
    return pagesFolderFor(exe);
}

std::string pagesFolderForHelp() {
    const std::string folder = installedPagesFolder();
    struct stat st{};
    if (!folder.empty() && retryingInterrupted([&] { return systemCalls().stat(folder.c_str(), &st); }) == 0 &&
        S_ISDIR(st.st_mode))
        return folder;
    return "(none here: this copy is not installed, so only the current folder counts)";
}

}  // namespace calc
