#include "console/error.hpp"

#include <cerrno>

namespace calc {

void raise(int code, std::source_location where) {
    throw RaisedError(code, where.line());
}

int diskErrorCode(int errnoValue) {
    switch (errnoValue) {
    case ENOSPC:
    case EDQUOT: return err::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS: return err::PermissionDenied;
    case ENOENT:
    case ENOTDIR: return err::FileNotFound;
    default: return err::DiskNotReady;
    }
}

}  // namespace calc
