#include "adding/muldiv.hpp"

#include <string>
#include <string_view>

#include "console/amount.hpp"
#include "console/number.hpp"

namespace calc {

namespace {

constexpr std::string_view ProductPicture = "###,###.##";
constexpr std::string_view QuotientPicture = "###,###.###";

// The calculator takes typed numbers as they are: no automatic decimal point.
double typedNumber(std::string_view typed) { return numericValue(stripCommas(typed)); }

// Steps shared by both sub menus: the menu line, the visible default "1", one emptying of
// the type-ahead, then answers until one selects a choice from 1 to 4.
int askChoice(Session& s, int column, std::string_view menuLine) {
    s.writeAt(23, column, menuLine);
    s.writeAt(23, 17, "1");
    s.console.discardTypeAhead();
    for (;;) {
        std::string choice = stripCommas(s.readAt(23, 5, "WHAT NUMBER "));
        if (choice.empty()) choice = "1";
        const double value = numericValue(choice);
        if (value < 1 || value > 5) choice = "1";
        if (choice == "1") return 1;
        if (choice == "2") return 2;
        if (choice == "3") return 3;
        if (choice == "4") return 4;
    }
}

// Choice 3: the tape's total (not the product or quotient) is offered to a new tape.
Screen returnToTape(Session& s, AddingState& state) {
    clearMessageRow(s);
    state.carriedBalance = state.tapeTotal;
    state.tapeTotal = 0;
    clearTapeArea(s);
    s.writeAt(2, 6, formatPicture(state.carriedBalance, state.tapePicture));
    return Screen::OfferBalance;
}

Screen leaveForMainMenu(Session& s, AddingState& state) {
    s.console.clearScreen();
    resetTotals(state);
    return Screen::MainMenu;
}

Screen toMultiply(Session& s) {
    clearMessageRow(s);
    clearMultiplyBox(s);
    return Screen::MultiplyScreen;
}

Screen toDivide(Session& s, AddingState& state) {
    clearMessageRow(s);
    clearDivideBox(s, state.mulDiv);
    return Screen::DivideScreen;
}

}  // namespace

void clearMultiplyBox(Session& s) {
    s.writeAt(4, 61, std::string(17, ' '));
    s.writeAt(7, 61, std::string(17, ' '));
    s.writeAt(10, 61, std::string(16, ' '));
    s.writeAt(11, 61, std::string(16, ' '));
}

void clearDivideBox(Session& s, MulDivValues& values) {
    for (const int row : {14, 17, 20}) s.writeAt(row, 61, std::string(19, ' '));
    values.dividend = values.divisor = values.quotient = 0;
}

Screen multiplyScreen(Session& s, AddingState& state) {
    MulDivValues& v = state.mulDiv;
    s.writeAt(23, 5, ">> USE DECIMAL POINT FOR PRECISION");
    s.writeAt(3, 66, "MULTIPLY ");
    s.writeAt(6, 66, "TIMES ");
    s.writeAt(9, 66, "RESULT ");
    v.multiplicandText = s.readAt(4, 66);
    v.multiplicand = typedNumber(v.multiplicandText);
    v.multiplierText = s.readAt(7, 66);
    v.multiplier = typedNumber(v.multiplierText);
    // Stored before anything is written: an overflow leaves the result row untouched.
    v.product = store(static_cast<Extended>(v.multiplier) * v.multiplicand);
    s.writeAt(10, 63, formatPicture(v.product, ProductPicture));
    return Screen::MultiplySubMenu;
}

Screen divideScreen(Session& s, AddingState& state) {
    MulDivValues& v = state.mulDiv;
    s.writeAt(23, 5, ">> USE DECIMAL POINT FOR PRECISION");
    s.writeAt(13, 66, "DIVIDE ");
    s.writeAt(16, 66, "BY");
    s.writeAt(19, 66, "RESULT ");
    v.dividendText = s.readAt(14, 66);
    v.dividend = typedNumber(v.dividendText);
    v.divisorText = s.readAt(17, 66);
    v.divisor = typedNumber(v.divisorText);
    if (v.divisor == 0) v.divisor = 1;  // the typed text stays on screen as it was
    v.quotient = store(divide(v.dividend, v.divisor));
    s.writeAt(20, 63, formatPicture(v.quotient, QuotientPicture));
    clearMessageRow(s);
    return Screen::DivideSubMenu;
}

Screen multiplySubMenu(Session& s, AddingState& state) {
    clearMessageRow(s);
    switch (askChoice(s, 21, "1.CLEAR/MULTIPLY  2.DIVIDE  3.ADD/SUBTRACT  4.MAIN MENU")) {
    case 1: {
        MulDivValues& v = state.mulDiv;
        v.multiplicand = v.multiplier = v.product = 0;
        return toMultiply(s);
    }
    case 2: return toDivide(s, state);  // clearDivideBox sets the divide values to 0
    case 3: return returnToTape(s, state);
    default: return leaveForMainMenu(s, state);
    }
}

Screen divideSubMenu(Session& s, AddingState& state) {
    switch (askChoice(s, 25, "1.CLEAR/DIVIDE   2.MULTIPLY  3.ADD/SUB  4.MAIN MENU")) {
    case 1: return toDivide(s, state);
    case 2: return toMultiply(s);
    case 3: return returnToTape(s, state);
    default: return leaveForMainMenu(s, state);
    }
}

}  // namespace calc
