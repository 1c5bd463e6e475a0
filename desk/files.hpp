#pragma once
// The files port: the one way the screens reach a file. The platform's implementation reads
// only regular files and only up to a bound; tests may use one that holds its files in memory.
#include <memory>
#include <string>

#include "console/byte_source.hpp"

namespace calc {

class Files {
public:
    virtual ~Files() = default;
    // The file at path, opened for reading. Raises 53 when it is missing or is not a regular
    // file, or the disk's error code when it cannot be opened.
    virtual std::unique_ptr<ByteSource> openForReading(const std::string& path) = 0;
};

}  // namespace calc
