/*
 * Reads one item's cost in cents on the price page, refuses costs above CostLimit, and otherwise
 * shows five selling prices with the profit on twelve items at each. itemSellingPrice draws the
 * "profasc" page once and then loops: it prompts for the cost, echoes it through the cost picture,
 * and either shows the over-limit message or calls showItemPrices. After the results it shows a
 * closing menu. showItemPrices writes thirdMarkup, halfMarkup, columnPrice and columnProfit12 into
 * the shared ItemPriceState and displays each column before it computes the next. Answer 1 zeroes
 * the cost, blanks the fields and asks again, while 2 and 3 return the next screen.
 */
#include "profit/item_price.hpp"

#include <array>
#include <string>

#include "console/number.hpp"
#include "desk/menu.hpp"
#include "profit/text_page.hpp"

namespace calc {

namespace {

constexpr std::string_view LimitLine = "Cost of Item Limit is 833.00  ADDING MACHINE MODE. DECIMAL IS AUTOMATIC";
constexpr std::string_view ClosingMenu = "1. CHECK ANOTHER ITEM    2. PROFIT MENU    3. MAIN MENU ";
constexpr std::string_view PricePicture = "#,###.##";
constexpr std::string_view CostPicture = "###.##";
constexpr int PriceRow = 10;
constexpr int ProfitRow = 14;
constexpr int CostRow = 20;
constexpr std::array<int, 5> FieldColumn{15, 26, 37, 48, 59};

// The constants are the doubles nearest the decimals, widened: not the long double ones.
constexpr Extended Markup139 = static_cast<Extended>(1.39);
constexpr Extended Markup1666 = static_cast<Extended>(1.666);
constexpr Extended Half = static_cast<Extended>(0.5);

// Each function below is one stored step: evaluated in extended precision, then stored.
Amount downToCents(Extended value) { return store(wholePart(100 * value) / 100); }
// Adding a half before the whole part rounds to the nearest cent: 1.39 × 1.00 is just under 139
// cents, plus 0.5 gives 139, so 1.39.
Amount nearestCents(Extended value) { return store(wholePart(Half + 100 * value) / 100); }
Amount twelveFold(Amount t) { return store(12 * static_cast<Extended>(t)); }
// The difference is taken in extended precision and stored only once.
Amount less(Amount a, Amount b) { return store(static_cast<Extended>(a) - b); }

// Prices and profits share the eight-character "#,###.##" picture, so twice the limit (1,666.00)
// and its profit (9,996.00) still fit.
void showAmount(Session& s, int row, int column, Amount value) {
    s.writeAt(row, column, formatPicture(value, PricePicture));
}

}  // namespace

void showItemPrices(Session& s, ItemPriceState& state) {
    // c is the cost as stored, and cost is that value widened, so every column starts from the
    // same stored amount.
    const Amount c = state.itemCost;
    const Extended cost = c;
    auto& price = state.columnPrice;
    auto& profit = state.columnProfit12;
    auto showPrice = [&](std::size_t k) { showAmount(s, PriceRow, FieldColumn[k], price[k]); };
    auto showProfit = [&](std::size_t k) { showAmount(s, ProfitRow, FieldColumn[k], profit[k]); };

    // At a cost of 1.00, the third mark-up is 0.33, the price is 1.33 and the profit is 12 × 0.33
    // = 3.96.
    state.thirdMarkup = downToCents(cost / 3);
    price[0] = store(static_cast<Extended>(state.thirdMarkup) + cost);
    showPrice(0);
    profit[0] = twelveFold(state.thirdMarkup);
    showProfit(0);

    // Column 2 rounds the price to the nearest cent, but its profit below rounds it down. At 1.00
    // the stored price lies under 1.39, so it floors to 1.38 and the profit is 0.38 × 12 = 4.56.
    price[1] = nearestCents(Markup139 * cost);
    showPrice(1);
    profit[1] = twelveFold(less(downToCents(price[1]), c));
    showProfit(1);

    // Half of 1.00 gives 0.50, a price of 1.50 and a profit of 6.00.
    state.halfMarkup = downToCents(cost / 2);
    price[2] = store(cost + state.halfMarkup);
    showPrice(2);
    profit[2] = twelveFold(less(downToCents(price[2]), c));
    showProfit(2);

    // Left unrounded: only the picture rounds it for display.
    price[3] = store(Markup1666 * cost);
    showPrice(3);
    // The profit uses the price rounded to the nearest cent: 1.666 becomes 1.67, so 0.67 × 12 =
    // 8.04.
    profit[3] = twelveFold(less(nearestCents(price[3]), c));
    showProfit(3);

    price[4] = store(cost + cost);
    showPrice(4);
    // Column 5 takes its price as stored, with no rounding step.
    profit[4] = twelveFold(less(price[4], c));
    showProfit(4);
}

// The message starts at the echo's column 27, so it covers the typed cost. The 47 blanks then wipe
// both, and the loop asks again.
void showOverLimit(Session& s) {
    s.writeAt(CostRow, 27, "  OVER LIMIT! PRESS <ENTER> KEY TO TRY AGAIN");
    s.console.waitKey();
    s.writeAt(CostRow, 27, std::string(47, ' '));
}

// Rows 21 to 24 hold the limit line, the closing menu and its prompt. Row 24 is written with no
// line end.
void clearPriceLowerRows(Session& s) {
    s.writeAt(21, 1, std::string(79, ' '));
    s.writeAt(22, 1, std::string(79, ' '));
    s.writeAt(23, 1, std::string(76, ' '));
    s.writeAt(24, 1, std::string(68, ' '), LineEnd::No);
}

void clearPriceFields(Session& s) {
    // The first field is blanked from one column left of its value.
    for (const int row : {PriceRow, ProfitRow}) {
        // The first field is ten wide and starts at column 14. The other fields are nine wide and
        // start at their own columns.
        s.writeAt(row, 14, std::string(10, ' '));
        for (std::size_t k = 1; k < FieldColumn.size(); ++k) s.writeAt(row, FieldColumn[k], std::string(9, ' '));
    }
    s.writeAt(CostRow, 27, std::string(10, ' '));
    clearPriceLowerRows(s);
}

// The page is read before the loop, so checking another item keeps it on the screen and redraws
// only the lines the loop overwrites.
Screen itemSellingPrice(Session& s, ItemPriceState& state) {
    s.console.clearScreen();
    s.console.hideKeyLegend();
    // The page is drawn from column 13 of each row.
    textPage(s, "profasc", state.priceTextLines, 13);
    for (;;) {
        // The limit line is written again on each pass because clearPriceLowerRows removes it
        // before the closing menu.
        s.writeAt(23, 5, LimitLine);
        // The typed digits are read as cents in adding-machine mode: "100" becomes 1.00, and the
        // tests expect "abc" to become 0.
        state.itemCost = typedAmount(s.readAt(CostRow, 28));
        s.writeAt(CostRow, 27, formatPicture(state.itemCost, CostPicture));
        // The comparison is strictly greater, so 833.00 itself is accepted.
        if (CostLimit < state.itemCost) {
            showOverLimit(s);
            continue;
        }
        showItemPrices(s, state);
        // The lower rows are cleared first so that the limit line does not show beside the closing
        // menu.
        clearPriceLowerRows(s);
        s.writeAt(22, 20, ClosingMenu);
        const std::size_t answer = readMenu(
            s, {.row = 23, .column = 2, .prompt = "WHAT NUMBER ", .answers = {"1", "2", "3"}}, &state.priceAnswer);
        switch (answer) {
        case 0:
            // The cost is zeroed and the fields are blanked before the loop prompts for the next
            // item.
            state.itemCost = 0;
            clearPriceFields(s);
            break;
        case 1: return Screen::ProfitMenu;
        case 2: return Screen::MainMenu;
        default: answerOutsideMenu(answer);
        }
    }
}

}  // namespace calc
