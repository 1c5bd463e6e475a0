#pragma once
// A folder the program writes into, opened once and used through its descriptor.
#include <string>

namespace calc {

class HeldFolder {
public:
    explicit HeldFolder(std::string name);  // tries to open it at once
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    // The held descriptor, opening it now when not yet held; -1 with errno set when it cannot be.
    int descriptor();
    // As it was named, for messages.
    const std::string& name() const { return name_; }

private:
    std::string name_;
    int fd_ = -1;
};

}  // namespace calc
