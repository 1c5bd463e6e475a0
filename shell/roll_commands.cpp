/*
 * Reads calcmain's command line and runs its reading commands on one month's roll of kept tapes,
 * without a terminal. readCalcmainLine turns --tapes or --tape into a RollCommand, using the
 * clock's month when none is given. runRollCommand holds the folder and streams the roll through a
 * RollReader one tape at a time. It then lists every tape, or keeps the one asked for. A listing
 * ends with the month's tapes not yet in the roll.
 */
#include "shell/roll_commands.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "desk/tape_roll.hpp"

#include "console/file_path.hpp"
#include "desk/roll_format.hpp"
#include "platform/held_folder.hpp"
#include "platform/roll_file.hpp"
#include "platform/system_calls.hpp"

namespace calc {

namespace {

constexpr std::string_view CommandsUsage = "Usage: calcmain --tapes [YYYY-MM]\n       calcmain --tape N [YYYY-MM]\n";

}  // namespace

CalcmainLine readCalcmainLine(int argc, char** argv, const Clock& clock, std::string_view help, std::string_view usage,
                              const char* (*getenv)(const char*)) {
    CalcmainLine read;
    read.line = readCommandLine(argc, argv, "calcmain", help, usage, getenv, CommandsUsage);
    // Help, version, an argument error or no reading command at all: the result is returned as
    // read, with no RollCommand and without asking the clock.
    if (read.line.exitStatus || !read.line.command) return read;
    const ReadingCommand& given = *read.line.command;
    RollCommand command;
    command.list = given.name == "--tapes";
    command.number = given.number;
    if (given.year) {
        command.year = *given.year;
        command.month = given.month;
    } else {
        // No month given, so today's is used: with the clock at 2026-07-14, --tapes reads year
        // 2026, month 7.
        const Date today = clock.today();
        command.year = today.year;
        command.month = today.month;
    }
    read.reading = command;
    return read;
}

namespace {

// Why the roll is not read, said after its name.
std::string refusalText(const RollRead& read) {
    switch (read.refusal) {
    case RollRefusal::None: return {};
    case RollRefusal::Missing: return "no tapes kept in this month (no such roll)";
    case RollRefusal::Link: return "is a link; not read";
    case RollRefusal::NotRegular: return "is not a regular file; not read";
    case RollRefusal::NotOwn: return "belongs to another user; not read";
    // Failed carries the saved errno, which strerror turns into text.
    case RollRefusal::Failed: return std::strerror(read.error);
    }
    return {};
}

bool writeOut(std::string_view text) { return std::fwrite(text.data(), 1, text.size(), stdout) == text.size(); }

}  // namespace

int runRollCommand(const RollCommand& command, const std::string& folder) {
    HeldFolder held(folder.empty() ? "." : folder);
    const std::string roll = withoutControlBytes(inFolder(held.name(), rollFileName(command.year, command.month)));
    bool written = true;
    bool found = false;
    KeptTape wanted;
    // The listing's heading once the roll is read, so that a roll refused shows none.
    bool headed = false;
    const auto heading = [&] {
        // writeOut is called before the &&, so later lines are still written after a failure while
        // written stays false.
        if (command.list && !headed) written = writeOut(tapesListingHeading()) && written;
        headed = true;
    };
    // One block in memory at a time: listed as it ends, or kept when it is the one asked for.
    RollReader reader([&](KeptTape& tape) {
        if (command.list) {
            heading();
            written = writeOut(tapesListingLine(tape)) && written;
        } else if (tape.number == command.number) {
            wanted = tape;  // the last of the number, should a roll hold two
            found = true;
        }
    });
    const RollRead read = readRollPieces(held, command.year, command.month, [&](std::string_view piece) { reader.read(piece); });
    if (read.refusal != RollRefusal::None) {
        // Lines already listed are flushed before the refusal goes to standard error, so they come
        // out first.
        std::fflush(stdout);
        std::fprintf(stderr, "calcmain: %s: %s\n", roll.c_str(), refusalText(read).c_str());
        return 1;
    }
    // Ends the last block, whose tape reaches the callback only now. The heading after it lets a
    // readable roll with no tapes still show one.
    reader.end();
    heading();
    if (command.list) {
        // The tapes still open, or whose runs ended before the roll took them: no number yet.
        char month[8];
        // The month in two digits (7 gives "07") is matched against the first two characters of
        // begun, and the year against characters 6 to 9.
        std::snprintf(month, sizeof month, "%02d", command.month % 100);
        const std::string year = std::to_string(command.year);
        // Each open tape file gets its own reader; live decides whether its tape is shown as open
        // or as ended.
        readOpenTapes(held, RollKeeper::TapeFileLimit, [&](std::string_view bytes, bool live) {
            RollReader open([&](KeptTape& tape) {
                if (tape.begun.substr(0, 2) != month || tape.begun.substr(6, 4) != year) return;
                tape.state = live ? KeptTape::State::Open : KeptTape::State::Ended;
                written = writeOut(tapesListingLine(tape)) && written;
            });
            open.read(bytes);
            open.end();
        });
    } else {
        if (!found) {
            std::fprintf(stderr, "calcmain: %s holds no tape %ld\n", roll.c_str(), command.number);
            return 1;
        }
        written = writeOut(tapeReprint(wanted));
    }
    // Status 1 if any write or the final flush failed.
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace calc
