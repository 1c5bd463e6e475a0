#pragma once
// One reader for every menu of calcmain: a prompt at a fixed place, asked again without a
// message until the answer selects one of the menu's choices. What sets one menu apart from
// another is stated as its parameters, never as a loop of its own.
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "desk/session.hpp"

namespace calc {

// Whether commas are removed from the answer before it is compared.
enum class Commas { Removed, AsTyped };

// Numbers outside [low, high] select the menu's default answer.
struct NumberRange {
    double low;
    double high;
};

struct Menu {
    int row;
    int column;
    std::string_view prompt;
    // The answers that select, compared as whole texts; "" is an empty line.
    std::initializer_list<std::string_view> answers;
    Commas commas = Commas::Removed;
    // Empties the keyboard's type-ahead once, before the first asking.
    bool discardTypeAhead = false;
    // Blanks written at the prompt's place before every asking.
    int blanksBefore = 0;
    // Taken in place of an empty answer, and of a number outside defaultOutside.
    std::optional<std::string_view> defaultAnswer = std::nullopt;
    std::optional<NumberRange> defaultOutside = std::nullopt;
};

// Asks until an answer selects; returns its place in menu.answers. typed, when given,
// receives the last answer read, after the comma rule and before any default.
std::size_t readMenu(Session& s, const Menu& menu, std::string* typed = nullptr);

// Closes a switch that names each answer of a menu in a case of its own: readMenu returns no
// other place, so this throws only on a fault of the program (std::logic_error).
[[noreturn]] void answerOutsideMenu(std::size_t answer);

}  // namespace calc
