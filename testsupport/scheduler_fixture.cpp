/*
 * Starts a private print scheduler as a child through private-cupsd.sh, takes the server a client
 * must use from the script's queue output, and exports it. Each queue operation is sent to that
 * server as an IPP request over its own connection, while queues are added and removed with
 * lpadmin. Printouts are awaited through inotify on the queue's folder and read back in job-number
 * order. On teardown every scheduler child started is stopped, and killed if it does not end
 * within ten seconds.
 */
#include "testsupport/scheduler_fixture.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

namespace calc {

namespace fs = std::filesystem;

namespace {

const std::string Scripts = CALC_CUPS_SCRIPTS;

std::string quoted(const std::string& text) { return "'" + text + "'"; }

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The job number of "printout-JOB.txt".
long jobOf(const fs::path& path) { return std::atol(path.stem().string().substr(9).c_str()); }

std::vector<fs::path> filedPrintouts(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".txt") files.push_back(entry.path());
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) { return jobOf(a) < jobOf(b); });
    return files;
}

// What a command prints, up to 64 KiB; empty when it fails.
std::string toolOutput(const std::string& command) {
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) return {};
    std::string text;
    char buffer[4096];
    std::size_t n = 0;
    while (text.size() < 65536 && (n = std::fread(buffer, 1, sizeof buffer, out)) > 0) text.append(buffer, n);
    // A nonzero exit status discards the whole output.
    return pclose(out) == 0 ? text : std::string();
}

}  // namespace

bool runTool(const std::string& command) {
    // The sbin folders are appended so the administration tools run by name, and output is
    // discarded, leaving only the exit status to judge by.
    return std::system(("PATH=\"$PATH:/usr/sbin:/sbin\"; " + command + " >/dev/null").c_str()) == 0;
}

std::vector<std::string> awaitPrintouts(const fs::path& folder, std::size_t count) {
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0) return {};
    // A printout appears whole under its name, by a link or a rename.
    inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE);
    std::vector<fs::path> files;
    for (;;) {
        files = filedPrintouts(folder);
        // Listing before each wait also catches printouts filed before the watch was added or
        // between two reads.
        if (files.size() >= count) break;
        pollfd ready{watch, POLLIN, 0};
        // Ten seconds with no event ends the wait, returning whatever is filed, which may be fewer
        // than count.
        if (poll(&ready, 1, 10000) <= 0) break;
        char events[4096];
        // The events are only drained, since any of them just triggers a fresh listing; left
        // unread, poll would keep reporting them at once.
        [[maybe_unused]] const auto n = read(watch, events, sizeof events);
    }
    close(watch);
    std::vector<std::string> printouts;
    for (const auto& file : files) printouts.push_back(readFile(file));
    return printouts;
}

void SchedulerTest::SetUp() {
    fs::create_directories(dir / "client");
    // The machine's own printer settings stay out: no lpoptions, no client.conf.
    setenv("CUPS_SERVERROOT", (dir / "client").c_str(), 1);
    setenv("HOME", dir.c_str(), 1);
    unsetenv("LPDEST");
    unsetenv("PRINTER");
    ASSERT_TRUE(startScheduler());
}

void SchedulerTest::TearDown() { stopScheduler(); }

bool SchedulerTest::startScheduler() {
    // Each start gets a new folder (scheduler1, scheduler2, and so on), so a second scheduler runs
    // beside the first's files.
    const fs::path folder = dir / ("scheduler" + std::to_string(++started_));
    const std::string script = Scripts + "/private-cupsd.sh";
    // The scheduler is this process's child and ends with it, however the test ends.
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // Standard input and output go to /dev/null, while error output stays with the test's.
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
        }
        execl(script.c_str(), script.c_str(), "serve", folder.c_str(), static_cast<char*>(nullptr));
        // _exit runs none of the parent's exit handlers or stream flushes in the child when exec
        // fails.
        _exit(127);
    }
    schedulers_.push_back(pid);
    // The script names the server a client must use.
    const std::string client =
        toolOutput(quoted(script) + " queue " + quoted(folder) + " " + quoted(outFolder()) + " " + TestQueue);
    const std::string named = "export CUPS_SERVER=";
    // The last "export CUPS_SERVER=" line counts, and its value runs to that line's end, or to the
    // end of the output when no newline follows.
    const auto at = client.rfind(named);
    if (at == std::string::npos) return false;
    const auto end = client.find('\n', at);
    setenv("CUPS_SERVER", client.substr(at + named.size(), end - at - named.size()).c_str(), 1);
    // Passing null makes the CUPS library drop its remembered server, so cupsServer() reads the
    // new CUPS_SERVER.
    cupsSetServer(nullptr);
    return true;
}

void SchedulerTest::stopScheduler() {
    for (const pid_t pid : schedulers_) {
        kill(pid, SIGTERM);
        // Ten seconds to shut down, then it is killed.
        int status = 0;
        pid_t ended = 0;
        // 1000 pauses of 10 ms make up the ten seconds.
        for (int i = 0; i < 1000 && (ended = waitpid(pid, &status, WNOHANG)) == 0; ++i) {
            const timespec pause{0, 10'000'000};
            nanosleep(&pause, nullptr);
        }
        if (ended == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        // A scheduler that needed SIGKILL is still reaped, but it fails the test.
        EXPECT_NE(ended, 0) << "the scheduler " << pid << " did not stop";
    }
    // started_ is not reset, so folder numbers keep rising across restarts.
    schedulers_.clear();
}

void SchedulerTest::startAnotherScheduler() { ASSERT_TRUE(startScheduler()); }

void SchedulerTest::queueRequest(ipp_op_t operation, const char* reasons) {
    http_t* http =
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr);
    ASSERT_NE(http, nullptr);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s", TestQueue);
    ipp_t* request = ippNewRequest(operation);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    if (reasons != nullptr)
        ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-state-reasons", nullptr, reasons);
    // The reply is dropped and success is judged by cupsLastError, where any status up to
    // IPP_STATUS_OK_CONFLICTING passes.
    ippDelete(cupsDoRequest(http, request, "/admin/"));
    EXPECT_LE(cupsLastError(), IPP_STATUS_OK_CONFLICTING) << cupsLastErrorString();
    httpClose(http);
}

void SchedulerTest::acceptJobs(bool accept) {
    queueRequest(accept ? IPP_OP_CUPS_ACCEPT_JOBS : IPP_OP_CUPS_REJECT_JOBS);
}

void SchedulerTest::stopQueue(bool stop) { queueRequest(stop ? IPP_OP_PAUSE_PRINTER : IPP_OP_RESUME_PRINTER); }

void SchedulerTest::setStateReasons(const char* reasons) { queueRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER, reasons); }

void SchedulerTest::deleteQueue() { ASSERT_TRUE(runTool(std::string("lpadmin -x ") + TestQueue)); }

void SchedulerTest::addQueue() {
    addOtherQueue(TestQueue, outFolder());
    // lpadmin -d makes the queue the default destination, so a job with no destination lands in
    // it.
    ASSERT_TRUE(runTool(std::string("lpadmin -d ") + TestQueue));
}

void SchedulerTest::addOtherQueue(const std::string& queue, const fs::path& folder) {
    fs::create_directories(folder);
    // The device URI is the script's device-uri output, expanded by the shell from $(...) when the
    // command runs.
    const std::string device = "\"$(" + quoted(Scripts + "/private-cupsd.sh") + " device-uri " + quoted(folder) + ")\"";
    // -E enables the queue and lets it accept jobs, and -m raw sends the data on unfiltered.
    ASSERT_TRUE(runTool("lpadmin -p " + queue + " -E -v " + device + " -m raw 2>/dev/null"));
}

}  // namespace calc
