#include "console/colour_file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/error.hpp"

namespace calc {
namespace {

using namespace std::string_literals;

TEST(ColourFileBytes, WritesBothSetsExactly) {
    const std::string colour = colourFileBytes(colourMonitorSet);
    EXPECT_EQ(colour, " 0 \r\n 9 \r\n 4 \r\n 7 \r\n 15 \r\n 9 \r\n 19 \r\n 9 \r\n 0 \r\n");
    EXPECT_EQ(colour.size(), 47u);
    const std::string mono = colourFileBytes(monochromeSet);
    EXPECT_EQ(mono, " 7 \r\n 0 \r\n 0 \r\n 7 \r\n 15 \r\n 0 \r\n 31 \r\n 0 \r\n 0 \r\n");
    EXPECT_EQ(mono.size(), 47u);
}

// Every number the reader gives until it raises 62, which must come.
std::vector<double> readAll(std::string bytes) {
    NumberReader reader(std::move(bytes));
    std::vector<double> numbers;
    for (int i = 0; i < 100; ++i) {
        try {
            numbers.push_back(reader.next());
        } catch (const RaisedError& error) {
            EXPECT_EQ(error.code(), err::InputPastEnd);
            return numbers;
        }
    }
    ADD_FAILURE() << "no end of file";
    return numbers;
}

TEST(NumberReader, ReadsLinesBlanksCommasAndLineEnds) {
    using V = std::vector<double>;
    const struct {
        std::string bytes;
        V numbers;
    } cases[] = {
        {colourFileBytes(colourMonitorSet), {0, 9, 4, 7, 15, 9, 19, 9, 0}},
        {"0 9 4 7 15 9 19 9", {0, 9, 4, 7, 15, 9, 19, 9}},
        {"0,9,4,,7", {0, 9, 4, 0, 7}},               // an empty field counts as 0
        {"1 , 2 ,3", {1, 2, 3}},                     // a comma after blanks ends the skipping
        {"1, 2", {1, 2}},
        {"1,\r\n2", {1, 0, 2}},                      // nothing is skipped after a comma
        {" 0 \r\n\r\n 9 \r\n", {0, 0, 9}},           // an empty line counts as 0
        {"1\r\n\n\n2", {1, 2}},                      // CR and all LFs after it
        {"1\r\r2", {1, 0, 2}},                       // the second CR is a line of its own
        {"1\n\r2", {1, 2}},                          // LF and one CR
        {"1\n\n\n\n2", {1, 2}},                      // LF and all LFs after it
        {"1\n\r\n2", {1, 2}},                        // LF, one CR, then the LFs
        {"1\n\r\r2", {1, 0, 2}},
        {"1 \t \r\n2", {1, 2}},
        {"1\t\r\n2", {1, 2}},                        // a tab is collected; numericValue skips it
        {"1\t2\r\n3", {1, 3}},
        {"x\r\n4.5\r\n-2", {0, 4.5, -2}},
        {"5", {5}},                                  // the end of the file ends the number
        {"5 ", {5}},
        {"5\r\n   ", {5}},
        {"1\x1a" "2", {1}},                          // byte 26 is the end of the file
        {"1 \x1a 2", {1}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readAll(c.bytes), c.numbers) << testing::PrintToString(c.bytes);
    }
}

TEST(NumberReader, CollectsAtMost255Characters) {
    EXPECT_EQ(readAll(std::string(255, 'x') + "5 6"), (std::vector<double>{0, 5, 6}));
    EXPECT_EQ(readAll(std::string(250, 'x') + "12345678 9"), (std::vector<double>{0, 678, 9}));
}

}  // namespace
}  // namespace calc
