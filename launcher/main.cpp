// monsetup: asks for the monitor type, writes the colour file and starts calcmain.
#include <optional>
#include <string>

#include "launcher/monsetup.hpp"
#include "platform/ending_signals.hpp"
#include "platform/exec.hpp"
#include "platform/handover.hpp"
#include "platform/install_paths.hpp"
#include "platform/program_main.hpp"
#include "platform/terminal.hpp"
#include "platform/terminal_guard.hpp"

namespace {

// Names the real folders, so it is built only when asked for.
std::string helpText() {
    return "Usage: monsetup [--print-folder=DIR] [--keep-tapes=DIR] [--help] [--version]\n"
           "\n"
           "Asks whether the monitor is monochrome or colour, writes the colour file INST.DAT\n"
           "in the current folder and starts calcmain, the VORTELLIBUS adding machine, on the\n"
           "same screen. calcmain must lie in the same folder as monsetup.\n"
           "\n"
           "Answer M for monochrome or C for colour and press Enter; then press any key.\n"
           "\n"
           "calcmain reads each text page, profasc, CHARTASC and EVALASC, from the current\n"
           "folder, or when it is not there from the installation's pages folder:\n"
           "  " + calc::pagesFolderForHelp() + "\n"
           "calcmain prints on the default print destination (CUPS; PRINTER or LPDEST name\n"
           "another).\n"
           "\n"
           "  --print-folder=DIR  calcmain files each printout in the folder DIR instead, as a\n"
           "                      new printout-N.txt (N after the highest); at the end, it says\n"
           "                      how many were filed. VORTELLIBUS_PRINT_FOLDER=DIR in the\n"
           "                      environment does the same. The option wins over the\n"
           "                      environment, and a folder named either way wins over\n"
           "                      PRINTER and LPDEST.\n"
           "  --keep-tapes=DIR    calcmain keeps every tape in the monthly roll\n"
           "                      DIR/tapes-YYYY-MM.txt; calcmain --tapes lists them and\n"
           "                      calcmain --tape N prints one again. VORTELLIBUS_KEEP_TAPES=DIR\n"
           "                      in the environment does the same; the option wins.\n"
           "  --help              show this text and end\n"
           "  --version           show the version and end\n";
}

constexpr const char* Usage = "Usage: monsetup [--print-folder=DIR] [--keep-tapes=DIR] [--help] [--version]\n";

}  // namespace

// Before any other initialiser: memory can run out from the first one on.
[[maybe_unused]] __attribute__((init_priority(101))) const calc::PlainEndWithoutMemory plainEnd("monsetup");

int main(int argc, char** argv) {
    using namespace calc;
    return runProgram("monsetup", argc, argv, helpText, Usage, [](const CommandLine& line) {
        // Past a file-size limit the colour file's write fails and is reported like a full disk;
        // the signal would end the launcher without a word and leave its temporary file behind.
        ignoreFileSizeSignal();
        Terminal terminal;
        terminal.takeOver();  // an unusable terminal ends the launcher before INST.DAT is touched
        Console console(terminal);
        const std::optional<RaisedError> fatal = runMonsetup(console, ".", [&] {
            const auto calcmain = programBesideThis("calcmain");
            // calcmain puts back the modes found before anything here changed them, never the
            // ones it finds itself, which are still raw if putting them back failed here.
            const Handover handover(console.screen(), terminalModesFound());
            terminal.handOver();
            replaceWith(calcmain, line.handedOn);  // calcmain's own options, as they were given
        });
        terminal.restore();
        return fatal;
    });
}
