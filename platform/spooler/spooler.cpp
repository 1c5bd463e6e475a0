// The print spooler module: the only code of the system that talks to libcups. calcmain loads
// it on its first printout, so a run that prints nothing never loads libcups.
#include <cups/cups.h>

#include <cstdlib>
#include <cstring>

#include "console/error.hpp"
#include "platform/spooler/condition.hpp"
#include "platform/spooler/spooler_api.h"

namespace calc {

namespace {

// A wait on the scheduler that has lasted the time-out is given up.
int giveUp(http_t*, void*) { return 0; }

// No password is ever asked for: the program owns the terminal.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// A connection to the scheduler and the default destination, every wait bounded.
class Spooler {
public:
    explicit Spooler(int timeoutMs) {
        cupsSetPasswordCB2(noPassword, nullptr);
        http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, timeoutMs, nullptr);
        if (http_ == nullptr) return;
        httpSetTimeout(http_, timeoutMs / 1000.0, giveUp, nullptr);
        dest_ = cupsGetNamedDest(http_, nullptr, nullptr);
    }
    ~Spooler() {
        if (dest_ != nullptr) cupsFreeDests(1, dest_);
        if (http_ != nullptr) httpClose(http_);
    }
    Spooler(const Spooler&) = delete;
    Spooler& operator=(const Spooler&) = delete;

    bool connected() const { return http_ != nullptr; }
    http_t* http() const { return http_; }
    // Null when there is no default destination.
    const cups_dest_t* dest() const { return dest_; }

    const char* option(const char* name) const { return cupsGetOption(name, dest_->num_options, dest_->options); }

private:
    http_t* http_ = nullptr;
    cups_dest_t* dest_ = nullptr;
};

int condition(const Spooler& spooler) {
    if (!spooler.connected() || spooler.dest() == nullptr) return err::DeviceTimeout;
    const char* accepting = spooler.option("printer-is-accepting-jobs");
    const char* state = spooler.option("printer-state");
    const char* reasons = spooler.option("printer-state-reasons");
    return destinationCondition(accepting == nullptr || std::strcmp(accepting, "false") != 0,
                                state != nullptr ? std::atoi(state) : 0, reasons != nullptr ? reasons : "");
}

int submit(const Spooler& spooler, const char* title, const unsigned char* bytes, size_t count) {
    if (!spooler.connected() || spooler.dest() == nullptr) return err::DeviceTimeout;
    http_t* http = spooler.http();
    const cups_dest_t* dest = spooler.dest();
    // The destination's own options (those of lpoptions among them) go with the job.
    const int job = cupsCreateJob(http, dest->name, title, dest->num_options, dest->options);
    if (job == 0) return err::DeviceIoError;
    if (cupsStartDocument(http, dest->name, job, title, CUPS_FORMAT_TEXT, 1) != HTTP_STATUS_CONTINUE ||
        cupsWriteRequestData(http, reinterpret_cast<const char*>(bytes), count) != HTTP_STATUS_CONTINUE ||
        cupsFinishDocument(http, dest->name) > IPP_STATUS_OK_CONFLICTING) {
        cupsCancelJob2(http, dest->name, job, 0);
        return err::DeviceIoError;
    }
    return 0;
}

}  // namespace

}  // namespace calc

extern "C" int calc_spooler_check(int timeoutMs) {
    const calc::Spooler spooler(timeoutMs);
    return calc::condition(spooler);
}

extern "C" int calc_spooler_submit(const char* title, const unsigned char* bytes, size_t count, int timeoutMs) {
    const calc::Spooler spooler(timeoutMs);
    return calc::submit(spooler, title, bytes, count);
}
