/*
 * Shows the help as three fixed pages, one after the other. Each page clears the screen, writes
 * its texts at their row and column, puts its key line highlighted on row 23, and waits for a key
 * before the next page is drawn. After the third page the screen is cleared and control goes to
 * ResetScreenAndMainMenu.
 */
#include "shell/instructions.hpp"

#include <span>
#include <string_view>

namespace calc {

namespace {

// Where a text starts on the page; a text longer than its row goes on past the row's end, so the
// next entry of a page starts lower, as from row 2 to row 6 on Page1.
struct PageText {
    int row;
    int column;
    std::string_view text;
};

// The texts carry runs of blanks that decide where their words fall at the row ends.
constexpr PageText Page1[] = {
    {1, 1, " * ADDITION AND SUBTRACTION"},
    {2, 5, "The Adding Machine will automatically place a decimal point two places from the right. If you enter 150 it will appear on the screen as 1.50 (One dollar and fifty cents). If you enter 1500 it will appear on the screen as 15.00."},
    {6, 1, "Enter your numbers for addition and subtraction with the <Enter> key.To subtract use a negative number such as -500 and that number will be subtracted."},
    {9, 1, "You can make sixty (60) entries. After the sixtieth  entry, the entries you     made will be Totaled. Anytime you enter a  /   without entering a number, the   numbers will be totaled and the Sub Menu will appear."},
    {13, 1, "Anytime the numbers are Totaled and the Menu appears, you can save the Total and add to it by just pressing the <Enter> key."},
    {16, 1, "You can go to the Multiply or Divide,do a transaction and return to the Add/Sub save the Total and continue."},
    {19, 1, "If you entered a wrong number, make that number a negative number in the next prompt and it will minus out. If the wrong number was a negative one then make it a plus number in the next prompt."},
};
// The first two pages end with CONTINUE and the last with RETURN, since after the last page the
// help leaves for the main menu.
constexpr std::string_view Page1Key = " PRESS ANY KEY TO CONTINUE ";

// Unlike the other pages, Page2 is split by hand into lines short enough for one row each, so none
// of its texts runs past its row.
constexpr PageText Page2[] = {
    {2, 1, "*ADD/SUBTRACT CONT'D"},
    {4, 1, "After you enter a number, that number will repeat as many times as you press"},
    {5, 1, "the <Enter> key. A bell will sound when you enter the 56th number warning you "},
    {6, 1, "of being close to the end."},
    {8, 1, "*MULTIPLY/DIVIDE"},
    {10, 1, "1. Enter the number you want multiplied or divided and press the <Enter> key."},
    {11, 1, "2. Enter the number you want to multiply or divide by and press the <Enter>"},
    {12, 1, "key. The result will automatically show on the screen."},
    {13, 1, "Use decimal points in numbers for precision in Multiply/Divide section."},
    {15, 1, "*CHECKBOOK BALANCE/QUICK ADD"},
    {17, 1, "The checkbook balance works in true adding machine mode. Do not use decimal"},
    {18, 1, "points. The program will enter the decimal points for you. Use (-) minus"},
    {19, 1, "numbers to subtract checks. Regular numbers for deposits. You can also use"},
    {20, 1, "the Checkbook Balance section as a adding machine to help you with the"},
    {21, 1, "Checkbook/Statement."},
};
constexpr std::string_view Page2Key = " PRESS ANY KEY TO CONTINUE ";

// Its entries start two to five rows apart, leaving room for the texts that fill more than one
// row.
constexpr PageText Page3[] = {
    {2, 1, "*PERCENT  (Adding Sales Tax or deducting Discounts)"},
    {4, 1, "After you have entered numbers in the Add/Subtract section you can add Sales    Tax by doing the following: Use the  /  to bring up the Total and the Sub Menu."},
    {7, 1, "Enter number 2 and goto the Multiply section. Enter the Total to multiply using decimal point such as 75.00 and press <ENTER>. Enter percentage to multiply by, using a decimal number such as .06 (Six Percent) and press <ENTER>."},
    {11, 1, "The answer will show as 4.50 total. Enter number 3 from the Sub Menu and return to the Add/Subtract section. Press the <ENTER> key to save the Total that is    still showing, and add the Tax or subtract the Discount."},
    {16, 1, "*PRINT ADDING MACHINE TAPE (USE REGULAR COMPUTER PAPER)"},
    {18, 1, "After using the  /  to total out your entries, enter number 5 from the sub menu. You will have an option to Label your tape and it will be Dated automatically.  Prints 60 entries w/Total in five columns across."},
};
constexpr std::string_view Page3Key = " PRESS ANY KEY TO RETURN ";
// Clearing first removes the previous page, and the key wait keeps this page up until the user is
// done reading it.
void showPage(Session& s, std::span<const PageText> texts, std::string_view keyLine) {
    s.console.clearScreen();
    for (const auto& t : texts) s.writeAt(t.row, t.column, t.text);
    // Row 23 is a row no page text starts on, so the key line doesn't cover the help.
    s.writeHighlighted(23, 1, keyLine);
    s.console.waitKey();
}

}  // namespace

Screen showInstructions(Session& s) {
    showPage(s, Page1, Page1Key);
    showPage(s, Page2, Page2Key);
    showPage(s, Page3, Page3Key);
    // The last page is cleared here, so the screen shown next starts from an empty screen.
    s.console.clearScreen();
    return Screen::ResetScreenAndMainMenu;
}

}  // namespace calc
