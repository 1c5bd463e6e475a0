// monsetup: asks for the monitor type, writes the colour file and starts calcmain.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include "desk/error_report.hpp"
#include "launcher/monsetup.hpp"
#include "platform/command_line.hpp"
#include "platform/ending_signals.hpp"
#include "platform/exec.hpp"
#include "platform/handover.hpp"
#include "platform/install_paths.hpp"
#include "platform/terminal.hpp"
#include "platform/terminal_guard.hpp"

namespace {

// Names the real folders, so it is built only when asked for.
std::string helpText() {
    return "Usage: monsetup [--print-folder=DIR] [--help] [--version]\n"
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
           "                      new printout-N.txt (the first free N); at the end, it says\n"
           "                      how many were filed. VORTELLIBUS_PRINT_FOLDER=DIR in the\n"
           "                      environment does the same. The option wins over the\n"
           "                      environment, and a folder named either way wins over\n"
           "                      PRINTER and LPDEST.\n"
           "  --help              show this text and end\n"
           "  --version           show the version and end\n";
}

constexpr const char* Usage = "Usage: monsetup [--print-folder=DIR] [--help] [--version]\n";

}  // namespace

// Before any other initialiser: memory can run out from the first one on.
[[maybe_unused]] __attribute__((init_priority(101))) const calc::PlainEndWithoutMemory plainEnd("monsetup");

int main(int argc, char** argv) {
    using namespace calc;
    endPlainlyWithoutMemory("monsetup");
    const CommandLine line = readCommandLine(argc, argv, "monsetup", argc > 1 ? helpText() : std::string(), Usage);
    if (line.exitStatus) return *line.exitStatus;
    // Past a file-size limit the colour file's write fails and is reported like a full disk;
    // the signal would end the launcher without a word and leave its temporary file behind.
    ignoreFileSizeSignal();

    std::optional<RaisedError> fatal;
    try {
        Terminal terminal;
        terminal.takeOver();  // an unusable terminal ends the launcher before INST.DAT is touched
        Console console(terminal);
        fatal = runMonsetup(console, ".", [&] {
            const auto calcmain = programBesideThis("calcmain");
            // calcmain puts back the modes found before anything here changed them, never the
            // ones it finds itself, which are still raw if putting them back failed here.
            const Handover handover(console.screen(), terminalModesFound());
            terminal.handOver();
            replaceWith(calcmain, line.handedOn);  // calcmain's own options, as they were given
        });
        terminal.restore();
    } catch (const std::bad_alloc&) {  // the terminal is put back by now
        std::fputs("monsetup: not enough memory\n", stderr);
        // Ended at once: the clean-up of the libraries loaded meanwhile needs memory of its own.
        std::_Exit(1);
    } catch (const std::exception& e) {  // no terminal to run on
        std::fprintf(stderr, "monsetup: %s\n", e.what());
        return 1;
    }
    if (fatal) {
        std::fprintf(stderr, "%s\n", errorReportText(*fatal).c_str());
        return 1;
    }
    return 0;
}
