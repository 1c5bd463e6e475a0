// Must not build as platform code outside the seam: the platform writes through systemCalls(),
// so that a test can put a failing write in the real one's place.
#include <unistd.h>

#include "platform/system_calls.hpp"

bool said(int fd, const char* text, std::size_t size) {
    ssize_t wrote = calc::systemCalls().write(fd, text, size);
    wrote = ::write(fd, text, size);  // the breach
    return wrote == static_cast<ssize_t>(size);
}
