// calcmain: the calculator.
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "platform/ending_signals.hpp"
#include "platform/folder_port.hpp"
#include "platform/handover.hpp"
#include "platform/held_folder.hpp"
#include "platform/install_paths.hpp"
#include "platform/program_main.hpp"
#include "platform/roll_file.hpp"
#include "platform/spooler/spooler_port.hpp"
#include "platform/system_clock.hpp"
#include "platform/terminal.hpp"
#include "shell/dispatch.hpp"
#include "shell/roll_commands.hpp"
#include "platform/system_files.hpp"

namespace {

// Names the real folders, so it is built only when asked for.
std::string helpText() {
    return "Usage: calcmain [--print-folder=DIR] [--keep-tapes=DIR] [--help] [--version]\n"
           "       calcmain --tapes [YYYY-MM] | --tape N [YYYY-MM]  [--keep-tapes=DIR]\n"
           "\n"
           "The VORTELLIBUS adding machine: a tape with totals and a printed copy, multiply and\n"
           "divide, a checkbook and three profit screens. Usually started by monsetup.\n"
           "\n"
           "Reads the colour file INST.DAT from the current folder (monsetup writes it there).\n"
           "Reads each text page, profasc, CHARTASC and EVALASC, from the current folder, or\n"
           "when it is not there from the installation's pages folder:\n"
           "  " + calc::pagesFolderForHelp() + "\n"
           "Prints on the default print destination (CUPS; PRINTER or LPDEST name another).\n"
           "\n"
           "  --print-folder=DIR  file each printout in the folder DIR instead, as a new\n"
           "                      printout-N.txt (N after the highest); at the end, says how\n"
           "                      many were filed. VORTELLIBUS_PRINT_FOLDER=DIR in the\n"
           "                      environment does the same. The option wins over the\n"
           "                      environment, and a folder named either way wins over\n"
           "                      PRINTER and LPDEST.\n"
           "  --keep-tapes=DIR    keep every tape in the roll of the folder DIR, one file a\n"
           "                      month, tapes-YYYY-MM.txt, only ever added to: each amount\n"
           "                      as it is typed, the total and the label of each printout.\n"
           "                      VORTELLIBUS_KEEP_TAPES=DIR does the same; the option wins.\n"
           "  --tapes [YYYY-MM]   list the tapes kept in the month (this month by default):\n"
           "                      number, date and time begun, entries, total, labels;\n"
           "                      then the tapes not yet in the roll, without a number\n"
           "  --tape N [YYYY-MM]  write tape N to standard output as its printout, to print\n"
           "                      it again (calcmain --tape 3 | lp). Both read the roll in\n"
           "                      the keeping folder, else in the current folder, and need\n"
           "                      no terminal; a roll that is a link, not a regular file or\n"
           "                      not yours is refused.\n"
           "  --help              show this text and end\n"
           "  --version           show the version and end\n";
}

constexpr const char* Usage =
    "Usage: calcmain [--print-folder=DIR] [--keep-tapes=DIR] [--help] [--version]\n"
    "       calcmain --tapes [YYYY-MM] | --tape N [YYYY-MM]  [--keep-tapes=DIR]\n";

// What calcmain says on standard error once the terminal is given back: where the roll could
// not be kept, if a write failed, then how many printouts were filed and where. Kept ready as
// it changes for an ending signal to say; at any other end said here, once, after the tape in
// progress is closed.
struct ClosingNotes {
    const std::optional<calc::FolderPort>& folder;
    std::optional<calc::RollKeeper>& keeper;

    std::string text() const {
        std::string notes;
        if (keeper) notes += keeper->failureNote("calcmain");
        if (folder) notes += calc::filedNote("calcmain", *folder);
        return notes;
    }
    void changed() const { calc::sayOnEndingSignal(text()); }
    ~ClosingNotes() {
        if (keeper) keeper->finish();
        const std::string notes = text();
        calc::sayOnEndingSignal({});
        std::fwrite(notes.data(), 1, notes.size(), stderr);
    }
};

}  // namespace

// Before any other initialiser: memory can run out from the first one on.
[[maybe_unused]] __attribute__((init_priority(101))) const calc::PlainEndWithoutMemory plainEnd("calcmain");

int main(int argc, char** argv) {
    using namespace calc;
    endPlainlyWithoutMemory("calcmain");
    SystemClock clock;
    const CalcmainLine read = readCalcmainLine(argc, argv, clock, argc > 1 ? helpText() : std::string(), Usage);
    if (read.line.exitStatus) return *read.line.exitStatus;
    if (read.reading) return runRollCommand(*read.reading, read.line.settings.keepTapes);
    // The folders written into are held from the start, so that no one can steer the writes
    // elsewhere by renaming or replacing their paths later.
    std::optional<HeldFolder> printFolder;
    std::optional<HeldFolder> keepingFolder;
    // A folder named for printing is this program's own destination, before any print server's;
    // what was filed there is said once the terminal is given back, after any error.
    std::optional<FolderPort> folderPrinter;
    // The roll is opened at the first amount typed, not before.
    std::optional<RollFile> rollFile;
    std::optional<RollKeeper> keeper;
    const ClosingNotes notes{folderPrinter, keeper};
    return runProgram("calcmain", read.line, [&](const CommandLine& line) {
        if (!line.settings.printFolder.empty())
            folderPrinter.emplace(printFolder.emplace(line.settings.printFolder)).onFiled([&] { notes.changed(); });
        if (!line.settings.keepTapes.empty())
            keeper.emplace(rollFile.emplace(keepingFolder.emplace(line.settings.keepTapes)), clock)
                .onFirstFailure([&] { notes.changed(); });
        // Started by monsetup: its screen, colours and cursor; on its own: blank, colours 7.
        const std::optional<ScreenBuffer> handedOver = receiveHandover();
        Terminal terminal;
        if (handedOver) terminal.continueFrom(*handedOver);
        terminal.takeOver();  // no terminal, no run: nothing is read or changed before this
        Console console = handedOver ? Console(terminal, *handedOver) : Console(terminal);
        SpoolerPort spooler;
        PrinterPort& printer = folderPrinter ? static_cast<PrinterPort&>(*folderPrinter) : spooler;
        SystemFiles files;
        Session session(console, printer, clock, files);
        if (keeper) session.roll = &*keeper;
        if (auto pages = installedPagesFolder(); !pages.empty()) session.pageFolders.push_back(std::move(pages));
        Desk desk(session);
        const std::optional<RaisedError> fatal = runCalcmain(desk);
        terminal.restore();
        return fatal;
    });
}
