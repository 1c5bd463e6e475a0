#pragma once
// The files port on the machine's own files, by the rules of platform/files.hpp.
#include "desk/files.hpp"

namespace calc {

class SystemFiles : public Files {
public:
    std::unique_ptr<ByteSource> openForReading(const std::string& path) override;
};

}  // namespace calc
