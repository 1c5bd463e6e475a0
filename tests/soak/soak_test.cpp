// The soak: a million random keys through the whole headless calcmain, started again each
// time it ends, with a printer that now and then fails. Between two keys: the cursor is on
// the screen, nothing but the expected end leaves the program, the program asks for the
// next key within a few console steps and the heap stays flat. Every screen is reached.
//
// CALC_SOAK_SEED (decimal or 0x hex) repeats a run; CALC_SOAK_KEYS sets the number of keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "console/colour_file.hpp"
#include "console/error.hpp"
#include "shell/dispatch.hpp"
#include "testsupport/desk_fixture.hpp"
#include "testsupport/temp_folder.hpp"
#include "tests/soak/live_heap.hpp"
#include "tests/soak/random_keys.hpp"
#include "platform/system_files.hpp"

#ifndef CALC_SOAK_KEYS
#define CALC_SOAK_KEYS 1000000
#endif

namespace calc::soak {
namespace {

constexpr std::uint64_t DefaultSeed = 20260704;
// Console steps allowed between two keys; a real screen takes a handful.
constexpr int StepBudget = 64;
// Between two runs of calcmain none of its state is alive, so the live heap then must come
// back to where it was after the warm-up: a block kept by a run, a printout or an error
// adds up over hundreds of runs. Within a run the state may grow only by what its texts and
// tables hold.
constexpr std::size_t BetweenRunsSlackBytes = 512;
constexpr std::size_t BetweenRunsSlackBlocks = 2;
constexpr std::size_t WithinRunSlackBytes = 32 * 1024;
constexpr std::size_t WithinRunSlackBlocks = 256;

constexpr std::string_view HandlerMessage = "PRINTER NOT READY!     PRESS ANY KEY WHEN READY";

std::uint64_t fromEnvironment(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 0) : fallback;
}

// Folders with the shipped pages, one with the colour set in "INST.DAT" and one with the
// monochrome set, and a bare one (no "INST.DAT", no pages: errors 53 at start-up and on the
// profit screens); removed at the end.
class DataFolders {
public:
    DataFolders() {
        for (const auto& [folder, set] : {std::pair{colour(), colourMonitorSet}, std::pair{mono(), monochromeSet}}) {
            std::filesystem::create_directory(folder);
            for (const char* page : {"profasc", "CHARTASC", "EVALASC"})
                std::filesystem::copy_file(std::filesystem::path(SOAK_PAGES_DIR) / page, folder / page);
            std::ofstream(folder / ColourFileName, std::ios::binary) << colourFileBytes(set);
        }
        std::filesystem::create_directory(bare());
    }
    std::filesystem::path colour() const { return root_ / "colour"; }
    std::filesystem::path mono() const { return root_ / "mono"; }
    std::filesystem::path bare() const { return root_ / "bare"; }

    // Mostly one of the full folders.
    std::filesystem::path pick(SoakRandom& random) const {
        const auto n = random.below(10);
        return n == 0 ? bare() : n % 2 == 0 ? colour() : mono();
    }

private:
    TempFolder root_{"calc-soak"};
};

// Half of the time the printer works; otherwise it is out of paper, faulty or off-line
// before the printout, after some bytes, or at its end.
void rollPrinter(RecordingPrinter& printer, SoakRandom& random) {
    printer.failWith = printer.failBegin = printer.failEnd = printer.failAfter = 0;
    constexpr int Codes[] = {err::OutOfPaper, err::DeviceIoError, err::DeviceTimeout};
    const int code = Codes[random.below(3)];
    switch (random.below(10)) {
    case 0:
    case 1: printer.failBegin = code; break;
    case 2:
    case 3:
        printer.failWith = code;
        printer.failAfter = static_cast<int>(random.below(400));
        break;
    case 4: printer.failEnd = code; break;
    default: break;
    }
}

// The printer's lines (CR LF ended) are never longer than 80 characters. The bytes may end
// in the middle of a line, or between its CR and an LF the printer refused.
void checkPrinterLines(std::string_view bytes) {
    if (bytes.ends_with('\r')) bytes.remove_suffix(1);
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(bytes.find("\r\n", start), bytes.size());
        if (end - start > 80)
            throw SoakFault{"a printed line of " + std::to_string(end - start) + " characters: \"" +
                            std::string(bytes.substr(start, end - start)) + "\""};
        if (end == bytes.size()) return;
        start = end + 2;
    }
}

bool showsHandlerMessage(const ScreenBuffer& screen) {
    for (std::size_t i = 0; i < HandlerMessage.size(); ++i)
        if (screen.at(23, 15 + static_cast<int>(i)).ch != static_cast<std::uint8_t>(HandlerMessage[i])) return false;
    return true;
}

std::string dump(const ScreenBuffer& screen) {
    std::string out;
    for (int r = 1; r <= Rows; ++r) {
        for (int c = 1; c <= Columns; ++c) {
            const auto ch = screen.at(r, c).ch;
            out += ch >= 32 && ch < 127 ? static_cast<char>(ch) : '?';
        }
        out += '\n';
    }
    return out;
}

TEST(SoakTest, RandomKeysThroughCalcmain) {
    const std::uint64_t seed = fromEnvironment("CALC_SOAK_SEED", DefaultSeed);
    const long keys = static_cast<long>(fromEnvironment("CALC_SOAK_KEYS", CALC_SOAK_KEYS));
    const long warmUp = std::min(100000L, keys / 10);
    std::printf("soak: seed %llu, %ld keys (CALC_SOAK_SEED and CALC_SOAK_KEYS repeat or change them)\n",
                static_cast<unsigned long long>(seed), keys);

    const DataFolders folders;
    RandomKeys user(seed, keys, StepBudget);
    HeadlessDevice device;
    device.reserve(512);  // the longest line the user pastes, held outside the heap's count
    device.refillFrom(&user);
    device.checkEachShow(checkCursor);
    RecordingPrinter printer;
    const FixedClock clock{Date{2026, 7, 4}};
    std::array<long, ScreenCount> visits{};
    std::array<long, ScreenCount> handled{};  // keys at the error message, by the screen that raised
    const Desk* running = nullptr;
    long runs = 0, quits = 0, fatalEnds = 0, handlerWaits = 0, printedBytes = 0;
    // The live heap between runs (first after the warm-up, highest since, after the last run)
    // and its highest value while calcmain runs.
    LiveHeap baseline, highestBetween, atEnd, highestWithin;
    bool warm = false;
    auto higher = [](LiveHeap& high, const LiveHeap& now) {
        high.bytes = std::max(high.bytes, now.bytes);
        high.blocks = std::max(high.blocks, now.blocks);
    };

    user.onKey([&](long given) {
        checkPrinterLines(printer.bytes);
        printedBytes += static_cast<long>(printer.bytes.size());
        printer.bytes.clear();
        printer.bytes.shrink_to_fit();
        if (device.shown() != nullptr && showsHandlerMessage(*device.shown())) {
            ++handlerWaits;
            ++handled[static_cast<std::size_t>(running->current)];
        }
        if (user.random().chance(2)) rollPrinter(printer, user.random());
        if (warm && given % 1000 == 0) higher(highestWithin, liveHeap());
    });

    auto failure = [&](const std::string& what, const ScreenBuffer& screen, Screen current) {
        return what + "\nseed " + std::to_string(seed) + " (CALC_SOAK_SEED=" + std::to_string(seed) +
               " repeats it), after " + std::to_string(device.keysGiven()) + " keys, in screen " +
               std::string(screenName(current)) + "\nlast keys: " + device.lastKeys() +
               "\nscreen:\n" + dump(screen);
    };

    // The dispatch loop, told of every screen it runs.
    const ScreenRunner watched = [&](Screen s, Desk& d) {
        ++visits[static_cast<std::size_t>(s)];
        user.screenEntered();
        return runScreen(s, d);
    };

    const auto start = std::chrono::steady_clock::now();
    ScreenBuffer carried;  // what one run of calcmain leaves on the screen for the next
    for (bool spent = false; !spent;) {
        rollPrinter(printer, user.random());
        if (device.keysGiven() >= warmUp) {
            const LiveHeap now = liveHeap();
            if (!warm) baseline = highestBetween = highestWithin = now;
            warm = true;
            higher(highestBetween, now);
        }
        Console console(device, carried);
        SystemFiles files;
        Session session(console, printer, clock, files, folders.pick(user.random()).string());
        Desk desk(session);
        running = &desk;
        ++runs;
        try {
            const auto fatal = runCalcmain(desk, watched);
            ++(fatal ? fatalEnds : quits);
            if (!fatal) ++visits[static_cast<std::size_t>(Screen::Quit)];
            const auto& s = console.screen();
            if (s.row < 1 || s.row > Rows || s.col < 1 || s.col > Columns)
                FAIL() << failure("cursor off the screen at the end of calcmain", s, desk.current);
        } catch (const KeysSpent&) {
            spent = true;
        } catch (const SoakFault& f) {
            FAIL() << failure(f.what, console.screen(), desk.current);
        } catch (const RaisedError& e) {
            FAIL() << failure("error " + std::to_string(e.code()) + " at " + std::to_string(e.location()) +
                                  " escaped the handler",
                              console.screen(), desk.current);
        } catch (const std::exception& e) {
            FAIL() << failure(std::string("exception escaped calcmain: ") + e.what(), console.screen(), desk.current);
        } catch (...) {
            FAIL() << failure("an unknown exception escaped calcmain", console.screen(), desk.current);
        }
        carried = console.screen();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    atEnd = liveHeap();
    higher(highestBetween, atEnd);

    EXPECT_EQ(device.keysGiven(), keys);
    std::printf("soak: %ld keys (%ld more typed ahead and discarded) in %.1f s, %ld runs of calcmain: "
                "%ld by QUIT, %ld by an error in the handler\n",
                device.keysGiven(), device.keysDiscarded(), seconds, runs, quits, fatalEnds);
    std::printf("soak: %ld printouts started, %ld completed, %ld bytes printed, %ld keys at the printer message\n",
                static_cast<long>(printer.begun), static_cast<long>(printer.printouts), printedBytes, handlerWaits);
    std::printf("soak: live heap between runs: after the warm-up (%ld keys) %zu bytes in %zu blocks, highest since "
                "%zu bytes in %zu blocks, at the end %zu bytes in %zu blocks; highest while running %zu bytes in %zu blocks\n",
                warmUp, baseline.bytes, baseline.blocks, highestBetween.bytes, highestBetween.blocks, atEnd.bytes,
                atEnd.blocks, highestWithin.bytes, highestWithin.blocks);
    std::string reached;
    for (std::size_t i = 0; i < visits.size(); ++i) {
        reached += " " + std::string(screenName(static_cast<Screen>(i))) + "=" + std::to_string(visits[i]);
        EXPECT_GT(visits[i], 0) << screenName(static_cast<Screen>(i)) << " was never reached (seed " << seed << ")";
    }
    std::printf("soak: screens entered:%s\n", reached.c_str());
    std::string raisers;
    for (std::size_t i = 0; i < handled.size(); ++i)
        if (handled[i] > 0) raisers += " " + std::string(screenName(static_cast<Screen>(i))) + "=" + std::to_string(handled[i]);
    std::printf("soak: keys at the error message, by the screen that raised the error:%s\n", raisers.c_str());

    EXPECT_GT(handlerWaits, 0) << "the printer error handler never ran";
    EXPECT_GT(printer.printouts, 0) << "no printout was completed";
    ASSERT_TRUE(warm) << "no run of calcmain started after the warm-up";
    EXPECT_LE(highestBetween.bytes, baseline.bytes + BetweenRunsSlackBytes) << "a run left heap behind (seed " << seed << ")";
    EXPECT_LE(highestBetween.blocks, baseline.blocks + BetweenRunsSlackBlocks) << "a run left heap behind (seed " << seed << ")";
    EXPECT_LE(highestWithin.bytes, baseline.bytes + WithinRunSlackBytes) << "the heap grew in a run (seed " << seed << ")";
    EXPECT_LE(highestWithin.blocks, baseline.blocks + WithinRunSlackBlocks) << "the heap grew in a run (seed " << seed << ")";
}

}  // namespace
}  // namespace calc::soak
