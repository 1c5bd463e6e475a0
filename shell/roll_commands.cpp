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

int refuse(const std::string& why) {
    const std::string text = "calcmain: " + why +
                             "\nUsage: calcmain --tapes [YYYY-MM]\n       calcmain --tape N [YYYY-MM]\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    return 2;
}

bool readNumber(std::string_view text, long& number) {
    if (text.empty() || text.size() > 9) return false;
    number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    return number > 0;
}

void drop(int& argc, char** argv, int at, int count) {
    for (int i = at; i + count <= argc; ++i) argv[i] = argv[i + count];
    argc -= count;
}

}  // namespace

std::optional<RollCommand> takeRollCommand(int& argc, char** argv, const Clock& clock, int* status) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg != "--tapes" && arg != "--tape") continue;
        RollCommand command;
        command.list = arg == "--tapes";
        const Date today = clock.today();
        command.year = today.year;
        command.month = today.month;
        int taken = 1;
        if (!command.list) {
            if (i + 1 >= argc || !readNumber(argv[i + 1], command.number)) {
                *status = refuse("--tape needs the number of a tape");
                return std::nullopt;
            }
            ++taken;
        }
        if (i + taken < argc && argv[i + taken][0] != '-') {
            if (!readMonth(argv[i + taken], command.year, command.month)) {
                *status = refuse("'" + withoutControlBytes(std::string_view(argv[i + taken]).substr(0, 40)) +
                                 "' is not a month written YYYY-MM");
                return std::nullopt;
            }
            ++taken;
        }
        drop(argc, argv, i, taken);
        return command;
    }
    return std::nullopt;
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
        std::fflush(stdout);
        std::fprintf(stderr, "calcmain: %s: %s\n", roll.c_str(), refusalText(read).c_str());
        return 1;
    }
    reader.end();
    heading();
    if (command.list) {
        // The tapes still open, or whose runs ended before the roll took them: no number yet.
        char month[8];
        std::snprintf(month, sizeof month, "%02d", command.month % 100);
        const std::string year = std::to_string(command.year);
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
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace calc
