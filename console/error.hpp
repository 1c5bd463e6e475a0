#pragma once
// Numbered run-time errors. A raised error abandons the work in progress; calcmain catches
// every one of them in its single handler, monsetup ends with errorReport.
#include <exception>

namespace calc {

namespace err {
inline constexpr int IllegalFunctionCall = 5;
inline constexpr int Overflow = 6;
inline constexpr int DivisionByZero = 11;
inline constexpr int DeviceTimeout = 24;
inline constexpr int DeviceFault = 25;
inline constexpr int OutOfPaper = 27;
inline constexpr int FileNotFound = 53;
inline constexpr int DeviceIoError = 57;
inline constexpr int InputPastEnd = 62;
inline constexpr int DiskFull = 61;
inline constexpr int PermissionDenied = 70;
inline constexpr int DiskNotReady = 71;
}  // namespace err

class RaisedError : public std::exception {
public:
    RaisedError(int code, unsigned location) : code_(code), location_(location) {}
    int code() const { return code_; }
    // Identifies the statement that raised the error (shown after " at pgm-ctr:").
    unsigned location() const { return location_; }
    const char* what() const noexcept override { return "raised error"; }

private:
    int code_;
    unsigned location_;
};

// line is the caller's line (clang 14 has no std::source_location with libstdc++).
[[noreturn]] void raiseError(int code, unsigned line = __builtin_LINE());

// Maps an errno from a file operation onto the disk error codes (61, 70, 71, 53).
int diskErrorCode(int errnoValue);

}  // namespace calc
