#pragma once
// A real, private print scheduler for the spooler tests (tests/cups/private-cupsd.sh), a child
// of the test process in a folder of its own with one queue, "tape", as the default
// destination; the process's printing settings point at it and at nothing of the machine's own.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/temp_folder.hpp"

namespace calc {

inline const char* const TestQueue = "tape";

// Runs a command with the administration tools on the path; true when it succeeds.
bool runTool(const std::string& command);

// The printouts filed in the folder, in the order the scheduler numbered them, once there
// are at least count of them or ten seconds have passed without a new one.
std::vector<std::string> awaitPrintouts(const std::filesystem::path& folder, std::size_t count = 1);

class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void stopScheduler();
    // Starts a new scheduler, with the queue as the first one had it, and points the
    // process at it (after stopScheduler: the scheduler is back).
    void startAnotherScheduler();

    // The queue's operations, the way lpadmin, cupsreject and cupsdisable ask for them.
    void acceptJobs(bool accept);
    void stopQueue(bool stop);
    // Sets the queue's printer-state-reasons the way a backend's report would.
    void setStateReasons(const char* reasons);
    void deleteQueue();
    void addQueue();
    // Adds one more queue, not the default, filing its printouts in the folder.
    void addOtherQueue(const std::string& queue, const std::filesystem::path& folder);

    // Where the queue files each printout.
    std::filesystem::path outFolder() const { return dir / "out"; }

private:
    // Short, under /tmp: the scheduler's socket lies inside it.
    TempFolder folder_{"calc-spooler", "/tmp"};

protected:
    const std::filesystem::path dir = folder_.path();

private:
    bool startScheduler();
    void queueRequest(ipp_op_t operation, const char* reasons = nullptr);

    std::vector<pid_t> schedulers_;
    int started_ = 0;
};

}  // namespace calc
