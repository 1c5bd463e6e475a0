#include "adding/muldiv.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "console/amount.hpp"
#include "console/number.hpp"
#include "desk/menu.hpp"

namespace calc {

namespace {

constexpr std::string_view ProductPicture = "###,###.##";
constexpr std::string_view QuotientPicture = "###,###.###";

// The calculator takes typed numbers as they are: no automatic decimal point.
double typedNumber(std::string_view typed) { return numericValue(stripCommas(typed)); }

// Steps shared by both sub menus: the menu line, the visible default "1", then answers
// until one selects a choice from 1 to 4; an empty answer or a number outside 1-5 is "1".
int askChoice(Session& s, int column, std::string_view menuLine) {
    s.writeAt(23, column, menuLine);
    s.writeAt(23, 17, "1");
    return 1 + static_cast<int>(readMenu(s, {.row = 23, .column = 5, .prompt = "WHAT NUMBER ",
                                             .answers = {"1", "2", "3", "4"}, .discardTypeAhead = true,
                                             .defaultAnswer = "1", .defaultOutside = NumberRange{1, 5}}));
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
    s.roll->left();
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

void clearMulDivPanel(Session& s, MulDivValues& values) {
    for (int r = 3; r <= 20; ++r) s.writeAt(r, 61, std::string(18, ' '));
    values = MulDivValues{};
}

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

namespace {

// The two typed numbers of a box, as typed and as read.
struct Operands {
    std::string firstText;
    double first;
    std::string secondText;
    double second;
};

// Steps shared by both boxes: the hint, the three labels from the box's top row at three-row
// steps, and the two numbers typed one row below the first two labels.
Operands readBox(Session& s, int top, std::string_view firstLabel, std::string_view secondLabel) {
    s.writeAt(23, 5, ">> USE DECIMAL POINT FOR PRECISION");
    s.writeAt(top, 66, firstLabel);
    s.writeAt(top + 3, 66, secondLabel);
    s.writeAt(top + 6, 66, "RESULT ");
    Operands typed;
    typed.firstText = s.readAt(top + 1, 66);
    typed.first = typedNumber(typed.firstText);
    typed.secondText = s.readAt(top + 4, 66);
    typed.second = typedNumber(typed.secondText);
    return typed;
}

}  // namespace

Screen multiplyScreen(Session& s, AddingState& state) {
    MulDivValues& v = state.mulDiv;
    Operands typed = readBox(s, 3, "MULTIPLY ", "TIMES ");
    v.multiplicandText = std::move(typed.firstText);
    v.multiplicand = typed.first;
    v.multiplierText = std::move(typed.secondText);
    v.multiplier = typed.second;
    // Stored before anything is written: an overflow leaves the result row untouched.
    v.product = store(static_cast<Extended>(v.multiplier) * v.multiplicand);
    s.writeAt(10, 63, formatPicture(v.product, ProductPicture));
    return Screen::MultiplySubMenu;
}

Screen divideScreen(Session& s, AddingState& state) {
    MulDivValues& v = state.mulDiv;
    Operands typed = readBox(s, 13, "DIVIDE ", "BY");
    v.dividendText = std::move(typed.firstText);
    v.dividend = typed.first;
    v.divisorText = std::move(typed.secondText);
    v.divisor = typed.second;
    if (v.divisor == 0) v.divisor = 1;  // the typed text stays on screen as it was
    v.quotient = store(divide(v.dividend, v.divisor));
    s.writeAt(20, 63, formatPicture(v.quotient, QuotientPicture));
    clearMessageRow(s);
    return Screen::DivideSubMenu;
}

Screen multiplySubMenu(Session& s, AddingState& state) {
    clearMessageRow(s);
    const int choice = askChoice(s, 21, "1.CLEAR/MULTIPLY  2.DIVIDE  3.ADD/SUBTRACT  4.MAIN MENU");
    switch (choice) {
    case 1: {
        MulDivValues& v = state.mulDiv;
        v.multiplicand = v.multiplier = v.product = 0;
        return toMultiply(s);
    }
    case 2: return toDivide(s, state);  // clearDivideBox sets the divide values to 0
    case 3: return returnToTape(s, state);
    case 4: return leaveForMainMenu(s, state);
    }
    answerOutsideMenu(static_cast<std::size_t>(choice - 1));
}

Screen divideSubMenu(Session& s, AddingState& state) {
    const int choice = askChoice(s, 25, "1.CLEAR/DIVIDE   2.MULTIPLY  3.ADD/SUB  4.MAIN MENU");
    switch (choice) {
    case 1: return toDivide(s, state);
    case 2: return toMultiply(s);
    case 3: return returnToTape(s, state);
    case 4: return leaveForMainMenu(s, state);
    }
    answerOutsideMenu(static_cast<std::size_t>(choice - 1));
}

}  // namespace calc
