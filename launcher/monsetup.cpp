#include "launcher/monsetup.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/error_report.hpp"
#include "console/file_path.hpp"

namespace calc {

namespace {

constexpr std::string_view StartMessage = "PRESS ANY KEY TO START THE VORTELLIBUS ADDING MACHINE";

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A new file beside the colour file that no other run is using.
int createTemporary(const std::string& folder, std::string& path) {
    const std::string stem = std::string(ColourFileName) + "." + std::to_string(::getpid());
    for (int attempt = 0;; ++attempt) {
        path = inFolder(folder, stem + "." + std::to_string(attempt) + ".tmp");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST || attempt == 100) return fd;
    }
}

// The colour file truncated and written where it is.
void writeInPlace(const std::string& file, std::string_view bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) raiseError(diskErrorCode(errno));
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    int error = written ? 0 : errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) raiseError(diskErrorCode(error));
}

}  // namespace

std::string monitorAnswer(std::string_view typed) {
    const auto first = typed.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    typed.remove_prefix(first);
    return std::string(typed.substr(0, typed.find(',')));
}

std::optional<Monitor> monitorFrom(std::string_view answer) {
    if (answer == "M" || answer == "m") return Monitor::Monochrome;
    if (answer == "C" || answer == "c") return Monitor::Colour;
    return std::nullopt;
}

void writeColourFile(const std::string& folder, const ColourSet& set) {
    const std::string target = inFolder(folder, ColourFileName);
    const std::string bytes = colourFileBytes(set);
    // A colour file that may not be written is not replaced behind its owner's back.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) raiseError(diskErrorCode(errno));

    std::string temporary;
    const int fd = createTemporary(folder, temporary);
    if (fd < 0) {
        const int error = errno;
        // A folder that takes no new files may still hold a colour file that can be written.
        if ((error == EACCES || error == EPERM) && ::faccessat(AT_FDCWD, target.c_str(), F_OK, AT_EACCESS) == 0)
            return writeInPlace(target, bytes);
        raiseError(diskErrorCode(error));
    }

    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    int error = written ? 0 : errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        raiseError(diskErrorCode(error));
    }
}

void writeDefaultSet(const std::string& folder) { writeColourFile(folder, colourMonitorSet); }

Monitor askMonitor(Console& console) {
    console.clearScreen();
    console.hideKeyLegend();
    console.setColours(15, 0);
    for (;;) {
        console.placeCursor(8, 10);
        console.writeText("TYPE OF MONITOR ");
        console.placeCursor(10, 10);
        const std::string typed = console.readLine("ENTER M FOR MONOCHROME OR C FOR COLOR ", true);
        if (const auto monitor = monitorFrom(monitorAnswer(typed))) return *monitor;
        console.clearScreen();
    }
}

std::optional<RaisedError> runMonsetup(Console& console, const std::string& folder,
                                       const std::function<void()>& startCalcmain) {
    try {
        writeDefaultSet(folder);
        const Monitor monitor = askMonitor(console);
        writeColourFile(folder, monitor == Monitor::Colour ? colourMonitorSet : monochromeSet);
        console.setColours(15, monitor == Monitor::Colour ? 9 : 0);
        console.clearScreen();
        console.placeCursor(10, 16);
        console.writeText(StartMessage);
        console.waitKey();
        startCalcmain();
        return std::nullopt;
    } catch (const RaisedError& e) {
        errorReport(console, e);
        return e;
    }
}

}  // namespace calc
