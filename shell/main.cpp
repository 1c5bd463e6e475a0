// calcmain: the calculator.
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "platform/folder_port.hpp"
#include "platform/handover.hpp"
#include "platform/install_paths.hpp"
#include "platform/program_main.hpp"
#include "platform/spooler/spooler_port.hpp"
#include "platform/system_clock.hpp"
#include "platform/terminal.hpp"
#include "shell/dispatch.hpp"
#include "platform/system_files.hpp"

namespace {

// Names the real folders, so it is built only when asked for.
std::string helpText() {
    return "Usage: calcmain [--print-folder=DIR] [--help] [--version]\n"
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
           "                      printout-N.txt (the first free N); at the end, says how\n"
           "                      many were filed. VORTELLIBUS_PRINT_FOLDER=DIR in the\n"
           "                      environment does the same. The option wins over the\n"
           "                      environment, and a folder named either way wins over\n"
           "                      PRINTER and LPDEST.\n"
           "  --help              show this text and end\n"
           "  --version           show the version and end\n";
}

constexpr const char* Usage = "Usage: calcmain [--print-folder=DIR] [--help] [--version]\n";

// Says, once the terminal is given back, how many printouts were filed and where.
struct FiledNote {
    const std::optional<calc::FolderPort>& folder;
    ~FiledNote() {
        if (!folder) return;
        const std::string note = calc::filedNote("calcmain", *folder);
        std::fwrite(note.data(), 1, note.size(), stderr);
    }
};

}  // namespace

// Before any other initialiser: memory can run out from the first one on.
[[maybe_unused]] __attribute__((init_priority(101))) const calc::PlainEndWithoutMemory plainEnd("calcmain");

int main(int argc, char** argv) {
    using namespace calc;
    // A folder named for printing is this program's own destination, before any print server's;
    // what was filed there is said once the terminal is given back, after any error.
    std::optional<FolderPort> folderPrinter;
    const FiledNote note{folderPrinter};
    return runProgram("calcmain", argc, argv, helpText, Usage, [&](const CommandLine& line) {
        if (!line.settings.printFolder.empty()) folderPrinter.emplace(line.settings.printFolder);
        // Started by monsetup: its screen, colours and cursor; on its own: blank, colours 7.
        const std::optional<ScreenBuffer> handedOver = receiveHandover();
        Terminal terminal;
        if (handedOver) terminal.continueFrom(*handedOver);
        terminal.takeOver();  // no terminal, no run: nothing is read or changed before this
        Console console(terminal, handedOver.value_or(ScreenBuffer{}));
        SpoolerPort spooler;
        PrinterPort& printer = folderPrinter ? static_cast<PrinterPort&>(*folderPrinter) : spooler;
        SystemClock clock;
        SystemFiles files;
        Session session(console, printer, clock, files);
        if (auto pages = installedPagesFolder(); !pages.empty()) session.pageFolders.push_back(std::move(pages));
        Desk desk(session);
        const std::optional<RaisedError> fatal = runCalcmain(desk);
        terminal.restore();
        return fatal;
    });
}
