#include "platform/held_folder.hpp"

#include <fcntl.h>

#include <utility>

#include "platform/system_calls.hpp"

namespace calc {

HeldFolder::HeldFolder(std::string name) : name_(std::move(name)) { descriptor(); }

HeldFolder::~HeldFolder() {
    if (fd_ >= 0) systemCalls().close(fd_);
}

int HeldFolder::descriptor() {
    if (fd_ < 0)
        fd_ = retryingInterrupted([&] { return systemCalls().open(name_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
    return fd_;
}

}  // namespace calc
