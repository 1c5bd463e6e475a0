// Loaded before libc in the fault tests: in the one program that CALC_FAIL_RESTORE names, the
// first calls that give line input back to the terminal (tcsetattr with ICANON set) fail.
//
//   CALC_FAIL_RESTORE=PROGRAM:ERROR:COUNT   ERROR is EIO or EAGAIN; COUNT calls fail
//   CALC_FAIL_RESTORE_LOG=FILE              a line is added for each call made to fail
//
// The programs call tcsetattr through libc (the terminal library too), so every restore of
// theirs passes here, whatever the order of the other terminal calls around it.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

int failuresLeft = -1;  // -1 until the setting has been read
int failWith = 0;

void readSetting() {
    failuresLeft = 0;
    const char* setting = std::getenv("CALC_FAIL_RESTORE");
    if (setting == nullptr) return;
    const char* colon = std::strchr(setting, ':');
    if (colon == nullptr) return;
    const std::size_t nameLength = static_cast<std::size_t>(colon - setting);
    if (std::strlen(program_invocation_short_name) != nameLength ||
        std::strncmp(program_invocation_short_name, setting, nameLength) != 0)
        return;
    const char* error = colon + 1;
    failWith = std::strncmp(error, "EIO:", 4) == 0 ? EIO : std::strncmp(error, "EAGAIN:", 7) == 0 ? EAGAIN : 0;
    const char* count = std::strchr(error, ':');
    if (failWith != 0 && count != nullptr) failuresLeft = std::atoi(count + 1);
}

void note() {
    const char* log = std::getenv("CALC_FAIL_RESTORE_LOG");
    if (log == nullptr) return;
    const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    (void)!write(fd, "failed\n", 7);
    close(fd);
}

}  // namespace

extern "C" int tcsetattr(int fd, int when, const struct termios* modes) {
    using Call = int (*)(int, int, const struct termios*);
    static const Call real = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "tcsetattr"));
    if (failuresLeft < 0) readSetting();
    if (failuresLeft > 0 && modes != nullptr && (modes->c_lflag & ICANON) != 0) {
        --failuresLeft;
        note();
        errno = failWith;
        return -1;
    }
    return real(fd, when, modes);
}
