/*
 * Reads answers at the menu's position until one equals an entry of menu.answers, then returns
 * that entry's place. Each pass may first blank the field, then reads a line and may strip its
 * commas. Before the comparison, an empty line or a number outside the range becomes the default.
 */
#include "desk/menu.hpp"

#include <algorithm>
#include <stdexcept>

#include "console/number.hpp"

namespace calc {

namespace {

// The answer the menu compares: the default in place of an empty line or a number out of range.
std::string_view comparedAnswer(const Menu& menu, std::string_view answer) {
    // Without a default the answer is compared as typed, so an empty line matches only an empty
    // entry.
    if (!menu.defaultAnswer) return answer;
    if (answer.empty()) return *menu.defaultAnswer;
    if (menu.defaultOutside) {
        // Text that is not a number reads as 0, so it takes the default whenever 0 is outside
        // low..high.
        const double value = numericValue(answer);
        if (value < menu.defaultOutside->low || value > menu.defaultOutside->high) return *menu.defaultAnswer;
    }
    return answer;
}

}  // namespace

std::size_t readMenu(Session& s, const Menu& menu, std::string* typed) {
    if (menu.discardTypeAhead) s.console.discardTypeAhead();
    // There is no limit on attempts; an answer that matches nothing simply asks again.
    for (;;) {
        if (menu.blanksBefore > 0) s.writeAt(menu.row, menu.column, std::string(menu.blanksBefore, ' '));
        std::string answer = s.readAt(menu.row, menu.column, menu.prompt);
        if (menu.commas == Commas::Removed) answer = stripCommas(answer);
        // The text after comma removal but before any default, updated on every pass.
        if (typed != nullptr) *typed = answer;
        const std::string_view compared = comparedAnswer(menu, answer);
        // With duplicate entries the first place wins.
        const auto found = std::find(menu.answers.begin(), menu.answers.end(), compared);
        if (found != menu.answers.end()) return static_cast<std::size_t>(found - menu.answers.begin());
    }
}

void answerOutsideMenu(std::size_t answer) {
    // Raised as std::logic_error, naming the place.
    throw std::logic_error("a menu answered with place " + std::to_string(answer) + ", which it does not have");
}

}  // namespace calc
