/*
 * Stands in for a printer by filing each printout as a numbered file in a folder: beginPrintout
 * checks the folder and empties the buffer, send appends bytes, and endPrintout files them through
 * fileNumbered and counts the filing. Errno values become printer codes through printerCodeOf, and
 * filedNote reports how many printouts were filed.
 */
#include "platform/folder_port.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "console/error.hpp"
#include "platform/files.hpp"
#include "platform/system_calls.hpp"

namespace calc {

// A full disk or quota becomes out of paper; a missing, refused or read-only folder a timeout; any
// other errno an I/O error.
int printerCodeOf(int error) {
    switch (error) {
        case 0:
            return 0;
        case ENOSPC:
        case EDQUOT:
            return err::OutOfPaper;
        case ENOENT:
        case ENOTDIR:
        case EACCES:
        case EPERM:
        case EROFS:
            return err::DeviceTimeout;
        default:
            return err::DeviceIoError;
    }
}

int FolderPort::beginPrintout() {
    printout_.clear();
    const int fd = folder_.descriptor();
    if (fd < 0) return printerCodeOf(errno);
    struct stat st{};
    if (retryingInterrupted([&] { return systemCalls().fstat(fd, &st); }) != 0) return printerCodeOf(errno);
    // A link count of 0 means the folder was removed while still held open.
    if (!S_ISDIR(st.st_mode) || st.st_nlink == 0) return err::DeviceTimeout;  // removed since
    if (retryingInterrupted([&] { return systemCalls().faccessat(fd, ".", W_OK | X_OK, AT_EACCESS); }) != 0)
        return printerCodeOf(errno);
    struct statvfs room{};
    // When fstatvfs fails the room checks are skipped, not counted as a refusal.
    if (retryingInterrupted([&] { return systemCalls().fstatvfs(fd, &room); }) == 0) {
        if ((room.f_flag & ST_RDONLY) != 0) return err::DeviceTimeout;
        // Not one block, or not one file, left.
        if (room.f_bavail == 0 || (room.f_files > 0 && room.f_favail == 0)) return err::OutOfPaper;
    }
    return 0;
}

int FolderPort::send(std::uint8_t byte) {
    printout_.push_back(static_cast<char>(byte));
    return 0;
}

int FolderPort::endPrintout() {
    long number = 0;
    const int fd = folder_.descriptor();
    // A folder that could not be opened gives its errno; the buffer is emptied whether filing
    // worked or not.
    const int error = fd < 0 ? errno : fileNumbered(fd, numbers_, printout_, &number);
    printout_.clear();
    if (error == 0) {
        ++filed_;
        where_ = realPathOf(folder_);
        if (afterFiling_) afterFiling_();
    }
    return printerCodeOf(error);
}

std::string filedNote(std::string_view program, const FolderPort& port) {
    if (port.filed() == 0) return {};
    return std::string(program) + ": " + std::to_string(port.filed()) + (port.filed() == 1 ? " printout" : " printouts") +
           " filed in " + withoutControlBytes(port.folder()) + "\n";
}

}  // namespace calc
