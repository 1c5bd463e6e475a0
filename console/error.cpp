/*
 * Throws numbered errors as RaisedError carrying the caller's line, and maps file errno values
 * onto disk error codes, with any unlisted errno becoming DiskNotReady.
 */
#include "console/error.hpp"

#include <cerrno>

namespace calc {

void raiseError(int code, unsigned line) {
    throw RaisedError(code, line);
}

int diskErrorCode(int errnoValue) {
    switch (errnoValue) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return err::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS: return err::PermissionDenied;
    case ENOENT:
    case ENOTDIR: return err::FileNotFound;
    default: return err::DiskNotReady;
    }
}

}  // namespace calc
