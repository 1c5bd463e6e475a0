// Every kept input of the fuzz targets, replayed through the same entry functions: the seed
// corpus (corpus/<target>/) and the inputs of every fault found (regressions/<target>/).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <vector>

#include "fuzz/targets.hpp"

namespace calc::fuzz {
namespace {

namespace fs = std::filesystem;
const fs::path FuzzFolder = FUZZ_SOURCE_DIR;

std::vector<fs::path> inputsIn(const fs::path& folder) {
    std::vector<fs::path> files;
    if (!fs::is_directory(folder)) return files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::uint8_t> bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FuzzReplay : public ::testing::TestWithParam<Target> {};

}  // namespace

// Names the target in test output.
void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }

namespace {

// Runs each file; an invariant that does not hold or an escaped exception fails the case.
TEST_P(FuzzReplay, KeptInputsRunClean) {
    const auto corpus = inputsIn(FuzzFolder / "corpus" / GetParam().name);
    ASSERT_FALSE(corpus.empty()) << "no seed corpus for " << GetParam().name;
    auto files = corpus;
    const auto regressions = inputsIn(FuzzFolder / "regressions" / GetParam().name);
    files.insert(files.end(), regressions.begin(), regressions.end());
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        const auto bytes = bytesOf(file);
        EXPECT_NO_THROW(GetParam().run(bytes));
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(Targets),
                         [](const auto& target) { return std::string(target.param.name); });

}  // namespace
}  // namespace calc::fuzz
