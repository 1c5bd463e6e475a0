// calcmain on a real pseudo-terminal, side by side with a peer where one is given:
//   P1  start-up: exec to the completely drawn main menu, median of 41 rounds that start every
//       program given once each, one after the other (the peer: exec to its first drawn screen);
//   P2  terminal bytes of a 60-line tape typed key by key: bytes per keystroke, and bytes per
//       changed cell over the whole session (the cells counted by replaying the same keys on
//       the headless console);
//   P3  processor time used while waiting 10 s at the main menu prompt;
//   P4  peak memory (resident set) at the first screen (median of the same rounds), through a
//       session without printing, and after a printout; and how much of calcmain's own code
//       is resident at the main menu (its start-up code lies at the front, in one block of
//       64 kB read at once, when the order in cmake/calcmain_startup.ld is current).
// One line per figure. Run through bench/run.sh, which builds it and starts a print scheduler.
// Given an earlier build of calcmain too, P1, P2 and P4 are measured for it in the same run,
// each line naming it "calcmain (earlier)".
//
//   terminal_bench CALCMAIN [PEER [EARLIER_CALCMAIN]]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <utmp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "console/device.hpp"
#include "console/colour_file.hpp"
#include "testsupport/desk_fixture.hpp"
#include "testsupport/temp_folder.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The work folder's colour file, as monsetup leaves it after "colour".
void writeColourFile(const calc::TempFolder& work) {
    std::ofstream(work / calc::ColourFileName, std::ios::binary) << calc::colourFileBytes(calc::colourMonitorSet);
}

// A program running on the master side of a fresh 80x25 pseudo-terminal.
class PtyProgram {
public:
    PtyProgram(const std::string& program, const std::string& folder) {
        winsize size{25, 80, 0, 0};
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
        started_ = Clock::now();
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            close(master_);
            if (login_tty(slave_) != 0 || chdir(folder.c_str()) != 0) _exit(126);
            setenv("TERM", "xterm-256color", 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~PtyProgram() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        close(master_);
        close(slave_);
    }
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    Clock::time_point started() const { return started_; }
    pid_t pid() const { return pid_; }

    // Reads until the text has arrived; the rest of that write is read with it.
    void readUntil(const std::string& text) {
        while (seen_.find(text) == std::string::npos) {
            if (!readSome(5000)) throw std::runtime_error("no \"" + text + "\" from the program");
        }
    }
    // Reads what has arrived within the wait; false when nothing came.
    bool readSome(int waitMs) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, waitMs) <= 0) return false;
        char buf[65536];
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return false;
        seen_.append(buf, static_cast<std::size_t>(n));
        received_ += static_cast<std::size_t>(n);
        return true;
    }
    void type(char c) {
        blocksBefore_ = blocks();
        if (write(master_, &c, 1) != 1) throw std::runtime_error("cannot type");
    }
    // Waits until the program has taken every key typed and sits in its blocking wait for the
    // next one again, and takes everything it wrote meanwhile.
    void settle() {
        for (int round = 0; round < 100000; ++round) {
            while (readSome(0)) {
            }
            if (blocks() > blocksBefore_ && typedAhead() == 0 && waitsForKey()) {
                if (!readSome(1)) return;
            } else {
                readSome(1);
            }
        }
        throw std::runtime_error("the program did not come back to its wait for a key");
    }
    std::size_t received() const { return received_; }

    std::string procFile(const char* name) const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/" + name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Time on the processor so far, in nanoseconds.
    long long cpuNanoseconds() const { return std::stoll(procFile("schedstat")); }
    long peakKb() const { return statusField("VmHWM:"); }
    // The resident and the whole size of the program file's code (its executable mappings).
    std::pair<long, long> codeKb(const std::string& program) const {
        std::istringstream in(procFile("smaps"));
        std::string line;
        bool code = false;
        long resident = 0;
        long size = 0;
        while (std::getline(in, line)) {
            // A mapping's first line starts with its address range, in lower-case hexadecimal.
            const char first = line.empty() ? ' ' : line[0];
            if ((first >= '0' && first <= '9') || (first >= 'a' && first <= 'f')) {
                std::istringstream fields(line);
                std::string range, perms, offset, device, inode, path;
                fields >> range >> perms >> offset >> device >> inode >> path;
                code = perms.find('x') != std::string::npos && path == program;
            } else if (code && line.rfind("Size:", 0) == 0) {
                size += std::stol(line.substr(5));
            } else if (code && line.rfind("Rss:", 0) == 0) {
                resident += std::stol(line.substr(4));
            }
        }
        return {resident, size};
    }

private:
    long statusField(const std::string& field) const {
        std::istringstream in(procFile("status"));
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
        }
        return -1;
    }
    // Times the program has waited so far: one more each time it blocks again.
    long blocks() const { return statusField("voluntary_ctxt_switches:"); }
    // Keys typed that the program has not read yet.
    int typedAhead() const {
        int waiting = 0;
        return ioctl(slave_, FIONREAD, &waiting) == 0 ? waiting : -1;
    }
    // In poll (7) or ppoll (271) without a time limit: the wait for a key, not the short wait
    // for the rest of an escape sequence.
    bool waitsForKey() const {
        std::istringstream in(procFile("syscall"));
        long number = -1;
        std::string fds, count, timeout;
        in >> number >> fds >> count >> timeout;
        if (number == 7) return timeout == "0xffffffff" || timeout == "0xffffffffffffffff";
        if (number == 271) return timeout == "0x0";
        return false;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    int slave_ = -1;  // kept open to see the keys the program has not read
    long blocksBefore_ = 0;
    Clock::time_point started_;
    std::string seen_;
    std::size_t received_ = 0;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Rounds of the start-up measure: each round starts every program once, one after the other,
// so that a load on the machine falls on all of them alike.
constexpr int StartRuns = 41;
// The main menu's last line: once it is read, the frame (a single write) is complete.
const std::string MainMenuMark = "5. QUIT";
// The peer's first screen shows its page count on the title row.
const std::string PeerMark = "1 of 1";

struct Started {
    std::string program;
    std::string mark;
    double medianMs = 0;
    long medianPeakKb = 0;  // at the first screen, once it is drawn and the program waits
    long medianCodeKb = 0;  // of the program file's code resident there
    long codeSizeKb = 0;
};

// Starts each program once a round for StartRuns rounds: the median time from exec to the
// first screen, and the median peak memory there.
void measureStarts(std::vector<Started>& programs, const std::string& folder) {
    std::vector<std::vector<double>> times(programs.size());
    std::vector<std::vector<double>> peaks(programs.size());
    std::vector<std::vector<double>> code(programs.size());
    for (int round = 0; round < StartRuns; ++round) {
        for (std::size_t i = 0; i < programs.size(); ++i) {
            PtyProgram p(programs[i].program, folder);
            p.readUntil(programs[i].mark);
            times[i].push_back(millisecondsSince(p.started()));
            while (p.readSome(200)) {
            }
            peaks[i].push_back(static_cast<double>(p.peakKb()));
            const auto [resident, size] = p.codeKb(programs[i].program);
            code[i].push_back(static_cast<double>(resident));
            programs[i].codeSizeKb = size;
        }
    }
    for (std::size_t i = 0; i < programs.size(); ++i) {
        programs[i].medianMs = median(times[i]);
        programs[i].medianPeakKb = static_cast<long>(median(peaks[i]));
        programs[i].medianCodeKb = static_cast<long>(median(code[i]));
    }
}

// The keys of the session: choice 1, then 60 amounts; the 60th ends the tape and shows the
// total and the sub menu.
std::string tapeKeys() {
    std::string keys = "1\r";
    for (int line = 1; line <= 60; ++line) keys += std::to_string(line * 137 % 100000 + 1) + "\r";
    return keys;
}

// The replayed keys, one at a time as the program reads, so that none is typed ahead.
class OneByOne : public calc::KeySource {
public:
    explicit OneByOne(std::string keys) : keys_(std::move(keys)) {}
    void refill(calc::HeadlessDevice& keyboard, bool) override {
        if (next_ < keys_.size()) keyboard.type(calc::Key::character(static_cast<std::uint8_t>(keys_[next_++])));
    }

private:
    std::string keys_;
    std::size_t next_ = 0;
};

long changedCells(const std::string& keys, const std::string& folder) {
    OneByOne source(keys);
    calc::TestDesk t({}, calc::colourMonitorSet, folder);
    t.printer.unplug();  // the replayed keys print nothing
    t.hc.device.refillFrom(&source);
    long changed = 0;
    calc::ScreenBuffer shown{};
    t.hc.device.checkEachShow([&](const calc::ScreenBuffer& screen) {
        for (std::size_t i = 0; i < screen.cells.size(); ++i) changed += screen.cells[i] == shown.cells[i] ? 0 : 1;
        shown = screen;
    });
    t.runCalcmain();
    return changed;
}

// P1, P2 and P4 of one calcmain; name labels its lines.
void measureCalcmain(const std::string& name, const Started& started, const std::string& folder, bool printing) {
    const std::string& calcmain = started.program;
    std::printf("P1 start-up, %s: exec to drawn main menu, median of %d: %.2f ms\n", name.c_str(), StartRuns,
                started.medianMs);
    const std::string keys = tapeKeys();
    {
        PtyProgram p(calcmain, folder);
        p.readUntil(MainMenuMark);
        p.settle();
        const std::size_t startBytes = p.received();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            p.type(keys[i]);
            p.settle();
        }
        const std::size_t typedBytes = p.received() - startBytes;
        const long cells = changedCells(keys, folder);
        std::printf("P2 terminal bytes, %s, 60-line tape: %zu keystrokes, %.2f bytes per keystroke\n", name.c_str(), keys.size(),
                    static_cast<double>(typedBytes) / static_cast<double>(keys.size()));
        std::printf("P2 terminal bytes, %s, whole session: %zu bytes for %ld changed cells, %.2f bytes per changed cell\n",
                    name.c_str(), p.received(), cells, static_cast<double>(p.received()) / static_cast<double>(cells));
        std::printf("P4 peak memory, %s through the tape without printing: %ld kB\n", name.c_str(), p.peakKb());
        if (printing) {
            // The sub menu's choice 5 prints the tape with a label.
            const std::string print = "5\rBENCH\r";
            for (std::size_t i = 0; i < print.size(); ++i) {
                p.type(print[i]);
                p.settle();
            }
            std::printf("P4 peak memory, %s after a printout: %ld kB\n", name.c_str(), p.peakKb());
        }
    }
    std::printf("P4 peak memory, %s at the main menu, median of %d: %ld kB\n", name.c_str(), StartRuns,
                started.medianPeakKb);
    std::printf("P4 own code resident, %s at the main menu, median of %d: %ld kB of %ld kB\n", name.c_str(), StartRuns,
                started.medianCodeKb, started.codeSizeKb);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CALCMAIN [PEER [EARLIER_CALCMAIN]]\n", argv[0]);
        return 2;
    }
    // The programs run in the work folder: their names must not depend on this one.
    const auto absolute = [](const char* path) {
        char* full = realpath(path, nullptr);
        std::string text = full != nullptr ? full : "";
        std::free(full);
        return text;
    };
    const std::string calcmain = absolute(argv[1]);
    const std::string peer = argc > 2 ? absolute(argv[2]) : "";
    const std::string earlier = argc > 3 ? absolute(argv[3]) : "";
    try {
        const calc::TempFolder work("calc-bench");
        writeColourFile(work);
        const std::string folder = work.path().string();
        const bool haveEarlier = !earlier.empty() && access(earlier.c_str(), X_OK) == 0;
        const bool havePeer = !peer.empty() && access(peer.c_str(), X_OK) == 0;
        std::vector<Started> starts{{calcmain, MainMenuMark}};
        if (haveEarlier) starts.push_back({earlier, MainMenuMark});
        if (havePeer) starts.push_back({peer, PeerMark});
        measureStarts(starts, folder);
        measureCalcmain("calcmain", starts[0], folder, true);
        if (haveEarlier) measureCalcmain("calcmain (earlier)", starts[1], folder, false);
        if (havePeer) {
            const Started& started = starts.back();
            const std::string name = peer.substr(peer.rfind('/') + 1);
            std::printf("P1 start-up, %s: exec to first drawn screen, median of %d: %.2f ms\n", name.c_str(), StartRuns,
                        started.medianMs);
            std::printf("P4 peak memory, %s at its first screen, median of %d: %ld kB\n", name.c_str(), StartRuns,
                        started.medianPeakKb);
        }
        {
            PtyProgram p(calcmain, folder);
            p.readUntil(MainMenuMark);
            p.settle();
            const long long before = p.cpuNanoseconds();
            sleep(10);
            const long long used = p.cpuNanoseconds() - before;
            std::printf("P3 idle, calcmain at the main menu prompt for 10 s: %.3f ms of processor time\n", static_cast<double>(used) / 1e6);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "terminal_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
