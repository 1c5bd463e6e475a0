#include "platform/exec.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/error.hpp"
#include "console/file_path.hpp"

namespace calc {

namespace {

std::string thisExecutable() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) raiseError(err::FileNotFound);
    path.resize(static_cast<std::size_t>(n));
    return path;
}

}  // namespace

std::string programBesideThis(std::string_view name) {
    const std::string program = inFolder(folderOf(thisExecutable()), name);
    struct stat st{};
    if (::stat(program.c_str(), &st) != 0) raiseError(diskErrorCode(errno));
    if (!S_ISREG(st.st_mode)) raiseError(err::FileNotFound);
    return program;
}

void replaceWith(const std::string& program) {
    const std::string name = program.substr(program.rfind('/') + 1);
    char* const argv[] = {const_cast<char*>(name.c_str()), nullptr};
    ::execv(program.c_str(), argv);
    raiseError(diskErrorCode(errno));
}

}  // namespace calc
