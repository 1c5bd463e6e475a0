#include "platform/held_folder.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

#include "platform/system_calls.hpp"

namespace calc {

HeldFolder::HeldFolder(std::string name) : name_(std::move(name)) {
    const int saved = errno;
    descriptor();
    errno = saved;  // a folder missing now is looked for again at its first use
}

HeldFolder::~HeldFolder() {
    if (fd_ >= 0) systemCalls().close(fd_);  // released even when interrupted: never closed twice
}

int HeldFolder::descriptor() {
    if (fd_ >= 0) return fd_;
    if (name_.empty()) {
        errno = ENOENT;
        return -1;
    }
    // A link named as the folder itself is followed this once; a FIFO or device is never opened.
    fd_ = retryingInterrupted([&] { return systemCalls().open(name_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
    return fd_;
}

const std::string& HeldFolder::name() const { return name_; }

std::string realPathOf(HeldFolder& folder) {
    const int saved = errno;
    const int fd = folder.descriptor();
    errno = saved;
    if (fd < 0) return folder.name();
    char path[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = systemCalls().readlink(self.c_str(), path, sizeof path);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof path || path[0] != '/') return folder.name();
    return std::string(path, static_cast<std::size_t>(n));
}

}  // namespace calc
