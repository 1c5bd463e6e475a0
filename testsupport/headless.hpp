#pragma once
// The test keyboard: a console without a terminal, fed by a key script or by a key source
// that refills it, so that the screens run unchanged and the test reads the 80x25 cells back.
// The rules of what is typed ahead and what waits for the screen ({Wait}) live here alone.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/device.hpp"
#include "testsupport/key_script.hpp"

namespace calc {

// Thrown when the program waits for a key and the script has none left.
struct ScriptEnded : std::runtime_error {
    ScriptEnded() : std::runtime_error("key script ended") {}
};

class HeadlessDevice;

// Keys made while the program runs (a random user, say), typed into the keyboard whenever
// the program reads with nothing typed ahead.
class KeySource {
public:
    virtual ~KeySource() = default;
    // Types more keys into the keyboard, or none: a poll then finds nothing, and a wait ends
    // the run with ScriptEnded.
    virtual void refill(HeadlessDevice& keyboard, bool wait) = 0;
    // A key is about to be given to the program; keysGiven came before it.
    virtual void giving(long keysGiven) { (void)keysGiven; }
    // The program used the console without taking a key: it showed the screen, polled in
    // vain, threw the type-ahead away or rang the bell.
    virtual void stepped() {}
};

class HeadlessDevice : public ConsoleDevice {
public:
    explicit HeadlessDevice(std::string_view script = {});

    // Appends keys to what is to be typed.
    void type(std::string_view script);
    void type(std::span<const KeySlot> keys);
    void type(Key key) { keys_.push_back({key}); }
    // Room for this many keys to be typed, so that a source refills without allocating.
    void reserve(std::size_t keys) { keys_.reserve(keys); }
    // The source that refills the keyboard (it outlives the keyboard, or is reset to null).
    void refillFrom(KeySource* source) { source_ = source; }
    // A check called with the screen each time the program shows it before looking for a
    // key; it reports a fault by throwing.
    void checkEachShow(std::function<void(const ScreenBuffer&)> check) { check_ = std::move(check); }

    void show(const ScreenBuffer& screen) override;
    std::optional<Key> readKey(bool wait) override;
    void discardTypeAhead() override;
    void bell() override;

    int bellCount() const { return bells_; }
    int showCount() const { return shows_; }
    // Keys still to be typed.
    std::size_t keysLeft() const;
    long keysGiven() const { return given_; }
    // Keys typed ahead and thrown away unread.
    long keysDiscarded() const { return discarded_; }
    // The last keys given (at most 50), oldest first, in key script notation.
    std::string lastKeys() const;
    // The screen as last shown (null before the first show).
    const ScreenBuffer* shown() const { return shown_; }

private:
    bool atKey(bool wait);
    void stepped() {
        if (source_ != nullptr) source_->stepped();
    }

    // The keys to type, with {Wait} slots; those before next_ are used up. Emptied (not
    // freed) when all are used, so that refilling allocates nothing once it has room.
    std::vector<KeySlot> keys_;
    std::size_t next_ = 0;
    KeySource* source_ = nullptr;
    std::function<void(const ScreenBuffer&)> check_;
    int bells_ = 0;
    int shows_ = 0;
    long given_ = 0;
    long discarded_ = 0;
    std::array<Key, 50> last_{};
    const ScreenBuffer* shown_ = nullptr;
};

// The console model on a headless device, with the read-back helpers tests use.
class HeadlessConsole {
public:
    explicit HeadlessConsole(std::string_view script = {}) : device(script), console(device) {}
    HeadlessConsole(std::string_view script, const ScreenBuffer& start) : device(script), console(device, start) {}

    // Row r (1-25) as text, code page 437 shown as Unicode.
    std::string row(int r) const;
    // The text of row r from column c, n cells long.
    std::string text(int r, int c, int n) const;
    // The whole screen: 25 lines joined with "\n".
    std::string dump() const;
    std::uint8_t attr(int r, int c) const { return console.screen().at(r, c).attr; }
    int cursorRow() const { return console.screen().row; }
    int cursorCol() const { return console.screen().col; }
    bool cursorVisible() const { return console.screen().cursorVisible; }
    int bells() const { return device.bellCount(); }

    HeadlessDevice device;
    Console console;
};

// Attribute byte for a foreground/background pair of colour numbers (fg 0-31, bg 0-15).
constexpr std::uint8_t attrOf(int fg, int bg) {
    return static_cast<std::uint8_t>((fg >= 16 ? 0x80 : 0) | (fg & 0x0F) | ((bg & 0x07) << 4));
}

}  // namespace calc
