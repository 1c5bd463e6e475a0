/*
 * Turns a destination's accepting flag, printer-state and comma-separated reasons into one printer
 * error code. The checks run in a fixed order: paper out, then any reason ending in "-error", then
 * not accepting or stopped.
 */
#include "platform/spooler/condition.hpp"

#include "console/error.hpp"

namespace calc {

namespace {

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The reason without its severity suffix.
std::string_view reasonKeyword(std::string_view reason) {
    // Only the first matching suffix is removed, so "media-empty-warning" still counts as paper
    // out.
    for (std::string_view suffix : {"-error", "-warning", "-report"})
        if (endsWith(reason, suffix)) return reason.substr(0, reason.size() - suffix.size());
    return reason;
}

}  // namespace

int destinationCondition(bool acceptingJobs, int printerState, std::string_view reasons) {
    bool paperOut = false;
    bool failing = false;
    while (!reasons.empty()) {
        const std::size_t comma = reasons.find(',');
        const std::string_view reason = reasons.substr(0, comma);
        reasons = comma == std::string_view::npos ? std::string_view{} : reasons.substr(comma + 1);
        const std::string_view keyword = reasonKeyword(reason);
        // Paper out needs the whole keyword and an error needs the exact "-error" tail, so
        // "xmedia-empty" and "media-empty-errors" match neither.
        if (keyword == "media-empty" || keyword == "media-needed") paperOut = true;
        else if (endsWith(reason, "-error")) failing = true;
    }
    if (paperOut) return err::OutOfPaper;
    if (failing) return err::DeviceIoError;
    if (!acceptingJobs || printerState == PrinterStopped) return err::DeviceTimeout;
    return 0;
}

}  // namespace calc
