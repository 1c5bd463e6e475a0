#include "platform/spooler/spooler_port.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <string>
#include <utility>

#include "console/error.hpp"
#include "console/file_path.hpp"
#include "platform/system_calls.hpp"

namespace calc {

namespace {

constexpr const char* ModuleName = "libcalc_spooler.so";
// The whole printout, from its first byte to the submitted job, ends within this.
constexpr std::chrono::milliseconds PrintoutTime{10000};
constexpr const char* JobTitle = "tape";

// The dynamic loader ends the whole process at once (status 127) when memory runs out at
// certain points of a load, and nothing could put the terminal back then. So the module is
// loaded first in a child, which ends in the program's place if it must; only a load that went
// through there is made here. The child says nothing (its output goes nowhere) and is ended
// at the deadline.
bool loadsInChild(const char* path, int deadlineMs) {
    const auto start = std::chrono::steady_clock::now();
    int pipeEnds[2];
    if (systemCalls().pipe(pipeEnds, O_CLOEXEC) != 0) return false;
    // Signals held across the fork, so that none reaches the child with the program's handlers.
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &before);
    const pid_t child = systemCalls().fork();
    if (child == 0) {
        systemCalls().close(pipeEnds[0]);
        for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
        sigprocmask(SIG_SETMASK, &before, nullptr);
        const int null = systemCalls().open("/dev/null", O_RDWR | O_CLOEXEC, 0);
        if (null >= 0) {
            systemCalls().duplicate(null, STDIN_FILENO);
            systemCalls().duplicate(null, STDOUT_FILENO);
            systemCalls().duplicate(null, STDERR_FILENO);
        }
        if (dlopen(path, RTLD_NOW | RTLD_LOCAL) != nullptr) {
            const char loaded = 1;
            retryingInterrupted([&] { return systemCalls().write(pipeEnds[1], &loaded, 1); });
        }
        _exit(0);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    systemCalls().close(pipeEnds[1]);
    if (child < 0) {
        systemCalls().close(pipeEnds[0]);
        return false;
    }
    bool loaded = false;
    for (;;) {
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        const long long left = deadlineMs - waited.count();
        if (left <= 0) break;
        pollfd ready{pipeEnds[0], POLLIN, 0};
        const int n = systemCalls().poll(&ready, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        char byte = 0;
        const ssize_t got = retryingInterrupted([&] { return systemCalls().read(pipeEnds[0], &byte, 1); });
        if (got < 0 && errno == EAGAIN) continue;  // back to the wait
        loaded = got == 1;  // nothing at all: the child ended without the module
        break;
    }
    systemCalls().close(pipeEnds[0]);
    systemCalls().kill(child, SIGKILL);  // gone by now, or past the deadline
    retryingInterrupted([&] { return systemCalls().waitpid(child, nullptr, 0); });
    return loaded;
}

}  // namespace

std::vector<std::string> spoolerModulePaths() {
    std::vector<std::string> paths;
    if (const std::string exe = runningProgram(); !exe.empty()) {
        const std::string dir = folderOf(exe);
        paths.push_back(inFolder(dir, ModuleName));
        paths.push_back(inFolder(dir, std::string("../lib/calc/") + ModuleName));
        if (CALC_INSTALL_LIBDIR[0] != '/')
            paths.push_back(inFolder(dir, std::string("../") + CALC_INSTALL_LIBDIR + "/calc/" + ModuleName));
    }
    paths.push_back(inFolder(CALC_INSTALL_FULL_LIBDIR, std::string("calc/") + ModuleName));
    return paths;
}

SpoolerPort::SpoolerPort() : SpoolerPort(spoolerModulePaths()) {}

SpoolerPort::SpoolerPort(std::vector<std::string> modulePaths) : modulePaths_(std::move(modulePaths)) {}

// The module stays loaded for the rest of the run once found; until then every printout
// looks again, so a spooler installed meanwhile is used.
bool SpoolerPort::loadModule() {
    if (check_ != nullptr) return true;
    for (const auto& path : modulePaths_) {
        struct stat st{};
        if (systemCalls().stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (!loadsInChild(path.c_str(), remainingMs())) continue;
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) continue;
        auto check = reinterpret_cast<calc_spooler_check_fn>(dlsym(module, "calc_spooler_check"));
        auto submit = reinterpret_cast<calc_spooler_submit_fn>(dlsym(module, "calc_spooler_submit"));
        if (check == nullptr || submit == nullptr) {
            dlclose(module);
            continue;
        }
        check_ = check;
        submit_ = submit;
        return true;
    }
    return false;
}

int SpoolerPort::remainingMs() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

int SpoolerPort::beginPrintout() {
    printout_.clear();
    deadline_ = std::chrono::steady_clock::now() + PrintoutTime;
    if (!loadModule()) return err::DeviceTimeout;
    return check_(remainingMs());
}

int SpoolerPort::send(std::uint8_t byte) {
    printout_.push_back(static_cast<char>(byte));
    return 0;
}

int SpoolerPort::endPrintout() {
    if (!loadModule()) return err::DeviceTimeout;
    const int left = remainingMs();
    const int code = left > 0 ? submit_(JobTitle, reinterpret_cast<const unsigned char*>(printout_.data()),
                                        printout_.size(), left)
                              : err::DeviceTimeout;
    printout_.clear();
    return code;
}

}  // namespace calc
