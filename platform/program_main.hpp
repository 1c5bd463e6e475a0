#pragma once
// The frame both programs' main share: a plain end when memory runs out, the command line read
// (--help and --version end there), then the program's run, and at its end a word on stderr
// for what ended it: no terminal to run on, memory run out, or an error the program could not
// carry on after. The terminal is put back by then, however the run ended.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "desk/error_report.hpp"
#include "platform/command_line.hpp"
#include "platform/terminal.hpp"

namespace calc {

// body(line) runs the program; it returns the error that ended it, if one did. Returns main's
// status.
// The command line read already, and not to end at once.
template <typename Body>
int runProgram(const char* program, const CommandLine& line, Body&& body) {
    std::optional<RaisedError> fatal;
    try {
        fatal = body(line);
    } catch (const std::bad_alloc&) {  // the terminal is put back by now
        std::fprintf(stderr, "%s: not enough memory\n", program);
        // Ended at once: the clean-up of the libraries loaded meanwhile needs memory of its own.
        std::_Exit(1);
    } catch (const std::exception& e) {  // no terminal to run on, say; the terminal is put back by now
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return 1;
    }
    if (fatal) {
        std::fprintf(stderr, "%s\n", errorReportText(*fatal).c_str());
        return 1;
    }
    return 0;
}

template <typename Body>
int runProgram(const char* program, int argc, char** argv, std::string (*helpText)(), const char* usage, Body&& body) {
    endPlainlyWithoutMemory(program);
    const CommandLine line = readCommandLine(argc, argv, program, argc > 1 ? helpText() : std::string(), usage);
    if (line.exitStatus) return *line.exitStatus;
    return runProgram(program, line, std::forward<Body>(body));
}

}  // namespace calc
