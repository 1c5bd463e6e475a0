// The colour file read from disk through the files port: the same numbers as from memory,
// and the rules of the platform's reading (missing, no regular file, the bound).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "console/amount.hpp"
#include "console/colour_file.hpp"
#include "console/error.hpp"
#include "console/file_path.hpp"
#include "platform/files.hpp"
#include "platform/system_files.hpp"
#include "testsupport/temp_folder.hpp"

namespace calc {
namespace {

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

    void write(const std::string& bytes) {
        std::ofstream file(folder_ / ColourFileName, std::ios::binary);
        file << bytes;
    }

    int readRaising() {
        try {
            SystemFiles files;
            readColourNumbers(*files.openForReading(inFolder(folder_.string(), ColourFileName)), values_);
        } catch (const RaisedError& error) {
            return error.code();
        }
        return 0;
    }

    TempFolder temp_{"calc-colour"};
    const std::filesystem::path& folder_ = temp_.path();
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
