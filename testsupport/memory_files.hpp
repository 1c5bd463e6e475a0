#pragma once
// The files port for tests: files held in memory by their path; any other path is missing.
#include <map>
#include <string>

#include "console/error.hpp"
#include "desk/files.hpp"

namespace calc {

class MemoryFiles : public Files {
public:
    std::unique_ptr<ByteSource> openForReading(const std::string& path) override {
        const auto found = files.find(path);
        if (found == files.end()) raiseError(err::FileNotFound);
        return std::make_unique<StringSource>(found->second);
    }

    std::map<std::string, std::string> files;
};

}  // namespace calc
