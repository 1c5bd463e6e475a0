#include "platform/terminal_description.hpp"
#include "platform/key_map.hpp"
#include "platform/system_calls.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <csignal>
#include <termios.h>
#include <unistd.h>

#include <curses.h>
#include <term.h>
// The description's header names every capability as a macro; these two are our fields' names.
#undef lines
#undef columns

namespace calc {

namespace {

constexpr std::array<const char*, static_cast<std::size_t>(Cap::Count)> CapNames = {
    "cup", "clear", "ed", "sgr0", "op", "setaf", "setab", "bold", "blink", "rev", "smacs", "rmacs", "enacs", "civis",
    "cnorm", "smcup", "rmcup", "smkx", "rmkx", "rmam", "smam", "smir", "rmir", "ich1", "ich", "ech", "bel"};

// The description library reads the description from files, and an interrupted read counts as
// a missing description there: a failed read is tried again before the type counts as unknown.
constexpr int Attempts = 3;

template <std::size_t N>
bool copyString(const char* name, std::array<char, N>& into) {
    const char* text = tigetstr(name);
    if (text == nullptr || text == reinterpret_cast<const char*>(-1)) return false;
    const std::size_t length = std::strlen(text);
    if (length >= N) return false;  // longer than any the writer could use
    std::memcpy(into.data(), text, length + 1);
    return true;
}

void readKeys(TerminalDescription& d) {
    struct Named {
        const char* name;
        int key;
    };
    // The function keys F1-F60 are numbered 1-60.
    static constexpr Named Keys[] = {
        {"kent", KeypadEnter}, {"kbs", BackspaceKey}, {"kcbt", BackTab},     {"khome", HomeKey},   {"ka1", HomeKey},
        {"kcuu1", UpKey},      {"kpp", PageUpKey},    {"ka3", PageUpKey},    {"kcub1", LeftKey},   {"kb2", KeypadCentre},
        {"kcuf1", RightKey},   {"kend", EndKey},      {"kll", EndKey},       {"kc1", EndKey},      {"kcud1", DownKey},
        {"knp", PageDownKey},  {"kc3", PageDownKey},  {"kich1", InsertKey},  {"kdch1", DeleteKey}};
    auto add = [&](const char* name, int key) {
        if (d.keyCount == d.keys.size()) return;
        KeyString& k = d.keys[d.keyCount];
        const char* text = tigetstr(name);
        if (text == nullptr || text == reinterpret_cast<const char*>(-1) || *text == '\0') return;
        const std::size_t length = std::strlen(text);
        if (length > k.text.size()) return;
        std::memcpy(k.text.data(), text, length);
        k.length = length;
        k.key = key;
        ++d.keyCount;
    };
    for (const Named& named : Keys) add(named.name, named.key);
    for (int n = 1; n <= 60; ++n) {
        char name[8];
        std::snprintf(name, sizeof name, "kf%d", n);
        add(name, n);
    }
}

void readLineDrawing(TerminalDescription& d) {
    if (!d.has(Cap::Smacs) || !d.has(Cap::Rmacs)) return;
    const char* acsc = tigetstr("acsc");
    if (acsc == nullptr || acsc == reinterpret_cast<const char*>(-1)) return;
    for (const char* p = acsc; p[0] != '\0' && p[1] != '\0'; p += 2) {
        const auto letter = static_cast<unsigned char>(p[0]);
        if (letter < d.lineDrawing.size()) d.lineDrawing[letter] = p[1];
    }
}

void readColours(TerminalDescription& d) {
    for (int colour = 0; colour < 16 && colour < d.colours; ++colour) {
        for (auto [cap, into] : {std::pair{Cap::Setaf, &d.foreground}, std::pair{Cap::Setab, &d.background}}) {
            if (!d.has(cap)) continue;
            const char* text = tiparm(d[cap].data(), colour);
            if (text != nullptr && std::strlen(text) < (*into)[0].size()) std::strcpy((*into)[colour].data(), text);
        }
    }
}

void readInsertOne(TerminalDescription& d) {
    const char* text = d.has(Cap::Ich1) ? d[Cap::Ich1].data() : d.has(Cap::Ich) ? tiparm(d[Cap::Ich].data(), 1) : nullptr;
    if (text != nullptr && std::strlen(text) < d.insertOne.size()) std::strcpy(d.insertOne.data(), text);
}

int outputSpeed(int fd) {
    termios modes{};
    if (systemCalls().getModes(fd, &modes) != 0) return 0;
    static constexpr std::pair<speed_t, int> Speeds[] = {
        {B50, 50},       {B75, 75},       {B110, 110},     {B134, 134},     {B150, 150},   {B200, 200},
        {B300, 300},     {B600, 600},     {B1200, 1200},   {B1800, 1800},   {B2400, 2400}, {B4800, 4800},
        {B9600, 9600},   {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200}};
    const speed_t speed = cfgetospeed(&modes);
    for (auto [code, baud] : Speeds) {
        if (code == speed) return baud;
    }
    return 230400;
}

bool setUpDescription(int fd) {
    // The description's own size, never LINES and COLUMNS from the environment.
    use_env(FALSE);
    for (int attempt = 1;; ++attempt) {
        int error = 0;
        if (setupterm(nullptr, fd, &error) == OK) return true;
        if (attempt == Attempts) return false;
    }
}

DescriptionRead readDescription(int fd, TerminalDescription& d) {
    if (!setUpDescription(fd)) return DescriptionRead::Missing;
    for (std::size_t i = 0; i < CapNames.size(); ++i) copyString(CapNames[i], d.strings[i]);
    d.colours = tigetnum("colors");
    d.pairs = tigetnum("pairs");
    d.lines = tigetnum("lines");
    d.columns = tigetnum("cols");
    d.backColourErase = tigetflag("bce") > 0;
    d.xonXoff = tigetflag("xon") > 0;
    d.paddingBaud = tigetnum("pb") > 0 ? tigetnum("pb") : 0;
    std::array<char, 4> pad{};
    if (copyString("pad", pad)) d.padCharacter = pad[0];
    d.baud = outputSpeed(fd);
    readLineDrawing(d);
    readKeys(d);
    readColours(d);
    readInsertOne(d);
    del_curterm(cur_term);
    cur_term = nullptr;
    // tiparm keeps a buffer of its own that grows to the longest text asked for: asked here
    // for the largest address once, it takes no memory later.
    // Each format is also analysed once, on its first use, and kept.
    if (d.has(Cap::Cup) && cursorAddress(d, 99999, 99999).empty()) return DescriptionRead::MemoryShort;
    if (d.has(Cap::Ech) && eraseCharacters(d, 99999).empty()) return DescriptionRead::MemoryShort;
    return DescriptionRead::Read;
}

// The description library follows a null pointer where an allocation fails while it reads the
// description (and with it errno says ENOMEM). The read comes before the terminal is changed in
// any way, so such a crash can end the program on the spot: the handler, caught on the
// alternate stack for the length of the read only, hands over to the caller's end, which does
// not return. A crash with errno saying anything else is a crash, taken by the action there was.
struct ReadCrash {
    void (*endShortOfMemory)() = nullptr;
    std::array<struct sigaction, 2> previous{};
};
ReadCrash readCrash;
constexpr std::array<int, 2> ReadCrashSignals = {SIGSEGV, SIGBUS};

extern "C" void onReadCrash(int sig) {
    if (errno == ENOMEM) readCrash.endShortOfMemory();
    for (std::size_t i = 0; i < ReadCrashSignals.size(); ++i) sigaction(ReadCrashSignals[i], &readCrash.previous[i], nullptr);
    ::raise(sig);  // taken by the earlier action as soon as the handler returns
}

}  // namespace

DescriptionRead readTerminalDescription(int fd, TerminalDescription& d, void (*endShortOfMemory)()) {
    readCrash.endShortOfMemory = endShortOfMemory;
    struct sigaction action{};
    action.sa_handler = onReadCrash;
    action.sa_flags = SA_ONSTACK;
    sigfillset(&action.sa_mask);
    for (std::size_t i = 0; i < ReadCrashSignals.size(); ++i) sigaction(ReadCrashSignals[i], &action, &readCrash.previous[i]);
    errno = 0;  // an earlier failure says nothing about this read
    const DescriptionRead read = readDescription(fd, d);
    for (std::size_t i = 0; i < ReadCrashSignals.size(); ++i) sigaction(ReadCrashSignals[i], &readCrash.previous[i], nullptr);
    return read;
}

std::string_view cursorAddress(const TerminalDescription& d, int row, int column) {
    const char* text = tiparm(d[Cap::Cup].data(), row, column);
    return text != nullptr ? std::string_view(text) : std::string_view();
}

std::string_view eraseCharacters(const TerminalDescription& d, int count) {
    const char* text = tiparm(d[Cap::Ech].data(), count);
    return text != nullptr ? std::string_view(text) : std::string_view();
}

bool appendPadded(const TerminalDescription& d, std::string_view text, char* out, std::size_t room, std::size_t& length) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
            const std::size_t close = text.find('>', i + 2);
            if (close != std::string_view::npos) {
                // $<tenths-of-milliseconds as n.m, then * (per line) and / (always)>
                int tenths = 0;
                bool mandatory = false;
                bool fraction = false;
                for (std::size_t j = i + 2; j < close; ++j) {
                    const char c = text[j];
                    if (c >= '0' && c <= '9' && !fraction) tenths = tenths * 10 + (c - '0') * 10;
                    else if (c >= '0' && c <= '9' && fraction) tenths += c - '0', fraction = false;
                    else if (c == '.') fraction = true;
                    else if (c == '/') mandatory = true;
                }
                const bool wanted = mandatory || (!d.xonXoff && d.baud >= d.paddingBaud);
                const long pads = wanted ? static_cast<long>(tenths) * d.baud / 100000 : 0;
                for (long p = 0; p < pads; ++p) {
                    if (length == room) return false;
                    out[length++] = d.padCharacter;
                }
                i = close;
                continue;
            }
        }
        if (length == room) return false;
        out[length++] = text[i];
    }
    return true;
}

}  // namespace calc
