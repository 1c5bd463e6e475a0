#include "platform/exec.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/error.hpp"

namespace calc {

namespace {

std::filesystem::path thisExecutable() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) raise(err::FileNotFound);
    path.resize(static_cast<std::size_t>(n));
    return path;
}

}  // namespace

std::filesystem::path programBesideThis(std::string_view name) {
    std::filesystem::path program = thisExecutable().parent_path() / name;
    struct stat st{};
    if (::stat(program.c_str(), &st) != 0) raise(diskErrorCode(errno));
    if (!S_ISREG(st.st_mode)) raise(err::FileNotFound);
    return program;
}

void replaceWith(const std::filesystem::path& program) {
    const std::string name = program.filename().string();
    char* const argv[] = {const_cast<char*>(name.c_str()), nullptr};
    ::execv(program.c_str(), argv);
    raise(diskErrorCode(errno));
}

}  // namespace calc
