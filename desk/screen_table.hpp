#pragma once
// A family's screen table: one row for each screen of the family's block, in list order,
// naming the screen and the function that runs it. A table that misses a screen of its
// block, or holds one twice or out of order, does not compile (checked where it is defined).
#include <array>
#include <cstddef>
#include <string_view>

#include "desk/screen_id.hpp"

namespace calc {

class Session;

template <class State>
struct ScreenRow {
    Screen screen;
    std::string_view name;
    Screen (*run)(Session&, State&);
};

template <class State, std::size_t N>
struct ScreenTable {
    ScreenBlock block;
    std::array<ScreenRow<State>, N> rows;

    // True when the rows are the block's screens, each once, in list order.
    constexpr bool coversBlock() const {
        if (N != block.size()) return false;
        for (std::size_t i = 0; i < N; ++i)
            if (screenIndex(rows[i].screen) != screenIndex(block.first) + i) return false;
        return true;
    }

    // Runs a screen of the block; a screen outside it is a fault of the caller.
    Screen run(Screen s, Session& session, State& state) const { return rowOf(s).run(session, state); }

    std::string_view name(Screen s) const { return rowOf(s).name; }

private:
    constexpr const ScreenRow<State>& rowOf(Screen s) const { return rows.at(screenIndex(s) - screenIndex(block.first)); }
};

// The table of a block, its size taken from the rows given.
template <class State, std::size_t N>
constexpr ScreenTable<State, N> screenTable(ScreenBlock block, const ScreenRow<State> (&rows)[N]) {
    ScreenTable<State, N> table{block, {}};
    for (std::size_t i = 0; i < N; ++i) table.rows[i] = rows[i];
    return table;
}

}  // namespace calc
