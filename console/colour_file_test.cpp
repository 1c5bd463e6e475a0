#include "console/colour_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "console/amount.hpp"
#include "console/error.hpp"
#include "platform/files.hpp"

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

int roundingCode(float value) {
    try {
        roundToInteger(value);
    } catch (const RaisedError& error) {
        return error.code();
    }
    return 0;
}

class ColourFile : public testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("calc-colour-" + std::to_string(getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    void write(const std::string& bytes) {
        std::ofstream file(folder_ / ColourFileName, std::ios::binary);
        file << bytes;
    }

    int readRaising() {
        try {
            readColourFile(folder_, values_);
        } catch (const RaisedError& error) {
            return error.code();
        }
        return 0;
    }

    std::filesystem::path folder_;
    std::array<float, 8> values_{99, 99, 99, 99, 99, 99, 99, 99};
};

TEST_F(ColourFile, ReadsTheWrittenSets) {
    for (const ColourSet& set : {colourMonitorSet, monochromeSet}) {
        write(colourFileBytes(set));
        ASSERT_EQ(readRaising(), 0);
        for (std::size_t i = 0; i < set.size(); ++i) {
            EXPECT_EQ(values_[i], static_cast<float>(set[i])) << i;
        }
    }
}

TEST_F(ColourFile, OneLineGivesTheSamePairs) {
    write("0 9 4 7 15 9 19 9\r\n");
    ASSERT_EQ(readRaising(), 0);
    EXPECT_EQ(values_, (std::array<float, 8>{0, 9, 4, 7, 15, 9, 19, 9}));
}

TEST_F(ColourFile, EmptyLineShiftsTheLaterNumbers) {
    write(" 0 \r\n\r\n 9 \r\n 4 \r\n 7 \r\n 15 \r\n 9 \r\n 19 \r\n 9 \r\n 0 \r\n");
    ASSERT_EQ(readRaising(), 0);
    EXPECT_EQ(values_, (std::array<float, 8>{0, 0, 9, 4, 7, 15, 9, 19}));
}

TEST_F(ColourFile, HalvesRoundToEvenWhenUsed) {
    write(" 0 \r\n 9 \r\n 4.5 \r\n 7 \r\n 5.5 \r\n 9 \r\n x \r\n 9 \r\n");
    ASSERT_EQ(readRaising(), 0);
    EXPECT_EQ(values_[2], 4.5f);
    EXPECT_EQ(values_[4], 5.5f);
    EXPECT_EQ(roundToInteger(values_[2]), 4);
    EXPECT_EQ(roundToInteger(values_[4]), 6);
    EXPECT_EQ(values_[6], 0.0f);  // "x" is not a number
}

TEST_F(ColourFile, NumbersBeyondAFloatStayTooLargeForAnInteger) {
    write("1E300 -1E300 0.1E-300 0 0 0 0 0");
    ASSERT_EQ(readRaising(), 0);
    EXPECT_EQ(roundingCode(values_[0]), err::Overflow);
    EXPECT_EQ(roundingCode(values_[1]), err::Overflow);
    EXPECT_EQ(values_[2], 0.0f);
}

TEST_F(ColourFile, SevenNumbersRaiseInputPastEnd) {
    write(" 0 \r\n 9 \r\n 4 \r\n 7 \r\n 15 \r\n 9 \r\n 19 \r\n");
    EXPECT_EQ(readRaising(), err::InputPastEnd);
    EXPECT_EQ(values_, (std::array<float, 8>{0, 9, 4, 7, 15, 9, 19, 99}));  // the eighth untouched
}

TEST_F(ColourFile, AFileLongerThanOnePieceReadsAsItsBytesDo) {
    // The file is read a piece at a time: blanks, a number, a line end or a long text across
    // the end of a piece give what the same bytes in memory give.
    for (std::size_t lead = 4085; lead <= 4100; ++lead) {
        const std::string bytes = std::string(lead, ' ') + "12345 \r\n\n\n" + std::string(300, '7') +
                                  " 9 , 4\r\n 7 \r\n 15 \r\n 9";
        write(bytes);
        ASSERT_EQ(readRaising(), 0) << lead;
        NumberReader inMemory(bytes);
        std::array<float, 8> expected{};
        for (float& value : expected) value = static_cast<float>(inMemory.next());
        EXPECT_EQ(values_, expected) << lead;
        EXPECT_EQ(values_, (std::array<float, 8>{12345, 0, 0, 9, 4, 7, 15, 9})) << lead;
    }
}

TEST_F(ColourFile, MissingFileRaisesFileNotFound) {
    EXPECT_EQ(readRaising(), err::FileNotFound);
    EXPECT_EQ(values_, (std::array<float, 8>{99, 99, 99, 99, 99, 99, 99, 99}));
}

TEST_F(ColourFile, AFileThatIsNoRegularFileIsMissing) {
    ASSERT_EQ(::mkfifo((folder_ / ColourFileName).c_str(), 0600), 0);
    EXPECT_EQ(readRaising(), err::FileNotFound);  // and the open did not wait for a writer
    std::filesystem::remove(folder_ / ColourFileName);
    std::filesystem::create_symlink("/dev/zero", folder_ / ColourFileName);
    EXPECT_EQ(readRaising(), err::FileNotFound);
    EXPECT_EQ(values_, (std::array<float, 8>{99, 99, 99, 99, 99, 99, 99, 99}));
}

TEST_F(ColourFile, PastTheBoundTheFileHasEnded) {
    const std::string numbers = "0 9 4 7 15 9 19 9";
    write(std::string(FileReadLimit - numbers.size(), ' ') + numbers);
    EXPECT_EQ(readRaising(), 0);
    write(std::string(FileReadLimit - numbers.size() + 1, ' ') + numbers);  // the last 9 is past it
    EXPECT_EQ(readRaising(), err::InputPastEnd);
    EXPECT_EQ(values_, (std::array<float, 8>{0, 9, 4, 7, 15, 9, 19, 9}));  // the eighth kept from before
}

}  // namespace
}  // namespace calc
