#pragma once
// The first parallel port as a folder: each printout is filed whole as a new text file,
// printout-N.txt, N after the highest number in the folder. The folder is the one held open
// since the program started (or since its first printout, when it was missing then).
#include <cstdint>
#include <functional>
#include <string>

#include "desk/printer.hpp"
#include "platform/files.hpp"
#include "platform/held_folder.hpp"

namespace calc {

class FolderPort : public PrinterPort {
public:
    explicit FolderPort(HeldFolder& folder) : folder_(folder) {}

    // The folder's condition: 24 when it is missing, no folder, or may not be written; 27 when
    // its file system has no room left.
    int beginPrintout() override;
    // Bytes are kept until the printout ends.
    int send(std::uint8_t byte) override;
    // Files the printout; the code of the condition that stopped it, and then nothing is filed.
    int endPrintout() override;

    // Where the printouts were filed: the held folder's real path as it was at the last one
    // filed (its name as given before any).
    const std::string& folder() const { return where_.empty() ? folder_.name() : where_; }
    // How many printouts were filed in this run.
    long filed() const { return filed_; }
    // call runs after each printout filed.
    void onFiled(std::function<void()> call) { afterFiling_ = std::move(call); }

private:
    HeldFolder& folder_;
    NumberedFiles numbers_{"printout-", ".txt"};
    std::string where_;
    std::string printout_;
    long filed_ = 0;
    std::function<void()> afterFiling_;
};

// The printer's code for a failed file call's errno: no room is out of paper (27); a folder
// that is missing or may not be written is not ready (24); anything else an input/output
// error (57).
int printerCodeOf(int error);

// The line said when the program ends after filing printouts in the folder, its name shown
// without control bytes; empty when none were filed.
std::string filedNote(std::string_view program, const FolderPort& port);

}  // namespace calc
