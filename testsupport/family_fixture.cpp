/*
 * Sets up a family's session over files held in memory, and can copy a real folder's regular files
 * into the map the screens read through.
 */
#include "testsupport/family_fixture.hpp"

#include <fstream>
#include <iterator>

#include "console/file_path.hpp"

namespace calc {

FamilyFixture::FamilyFixture(std::string_view script, const ColourSet& colours, const std::filesystem::path& folder)
    : SessionFixture(script, colours, folder.empty() ? std::string(".") : folder.string()) {
    if (!folder.empty()) loadFolder(folder);
}

void FamilyFixture::loadFolder(const std::filesystem::path& folder) {
    // Listing errors are swallowed, so a missing folder loads no files instead of throwing.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        if (!entry.is_regular_file(ignored)) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files.files[inFolder(folder.string(), entry.path().filename().string())] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
}

}  // namespace calc
