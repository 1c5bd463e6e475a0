/*
 * Finds a program in the running executable's folder and replaces this process with it, turning
 * every failure into a raised error code.
 */
#include "platform/exec.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "console/error.hpp"
#include "console/file_path.hpp"
#include "platform/system_calls.hpp"

namespace calc {

std::string programBesideThis(std::string_view name) {
    const std::string self = runningProgram();
    if (self.empty()) raiseError(err::FileNotFound);
    const std::string program = inFolder(folderOf(self), name);
    struct stat st{};
    // A failing stat raises the disk's code for its errno, and an interrupted stat is made again.
    if (retryingInterrupted([&] { return systemCalls().stat(program.c_str(), &st); }) != 0) raiseError(diskErrorCode(errno));
    if (!S_ISREG(st.st_mode)) raiseError(err::FileNotFound);
    return program;
}

void replaceWith(const std::string& program, const std::vector<std::string>& arguments) {
    // With no slash, rfind gives npos, and npos + 1 wraps to 0, so argv[0] is the whole path.
    const std::string name = program.substr(program.rfind('/') + 1);
    std::vector<char*> argv{const_cast<char*>(name.c_str())};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    systemCalls().execv(program.c_str(), argv.data());
    raiseError(diskErrorCode(errno));
}

}  // namespace calc
