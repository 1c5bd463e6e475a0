#pragma once
// A folder the program writes into, named once and held open from then on, so that whoever
// may rename or replace its path afterwards cannot steer where the program writes.
#include <string>

namespace calc {

// A folder named once and held from then on: opened (O_DIRECTORY|O_CLOEXEC, one call) when
// the program starts, or at first use when it was missing then; every later step is
// relative to its descriptor, so renaming or replacing the path changes nothing.
class HeldFolder {
public:
    explicit HeldFolder(std::string name);      // tries to open it at once
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    int descriptor();                 // the held descriptor, opening it now when not yet held; -1 with errno set when it cannot be opened
    const std::string& name() const;  // as it was named, for messages

private:
    std::string name_;
    int fd_ = -1;
};

// The path the held folder has now, read back from the system, for the messages that say where
// something went (it may have been renamed since it was named); its name as given when it is not
// held or cannot be read back.
std::string realPathOf(HeldFolder& folder);

}  // namespace calc
