// The print spooler module: the only code of the system that talks to libcups. calcmain loads
// it on its first printout, so a run that prints nothing never loads libcups.
//
// Each call holds a whole conversation with the print server and must end by its deadline,
// whatever the server does: the conversation runs in a child process that is killed when the
// deadline passes, and inside it every request is sent a bounded number of times (redirects
// are followed a few times at most, an answer that is no IPP response ends it).
#include <cups/cups.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/error.hpp"
#include "platform/spooler/condition.hpp"
#include "platform/spooler/spooler_api.h"
#include "platform/system_calls.hpp"  // nowMs and retryingInterrupted alone, inline: the module links nothing of the programs

namespace calc {

namespace {

// Sends of one request: the first, and one more after an authentication challenge.
constexpr int MaxSends = 2;
// Redirects followed in one conversation with the print server.
constexpr int MaxRedirects = 3;
// Longest line read from an lpoptions file.
constexpr int MaxOptionsLine = 4096;
// How far the conversation's heap may grow: a server that streams an endless answer runs the
// child out of memory, not the machine.
constexpr rlim_t MaxHeapGrowth = rlim_t{64} << 20;

// A wait on the server goes on, a second at a time, until the deadline.
int beforeDeadline(http_t*, void* deadline) { return nowMs() < *static_cast<long long*>(deadline) ? 1 : 0; }

// No password is ever asked for: the program owns the terminal.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// The user's default destination as libcups chooses it before asking the server: LPDEST,
// then PRINTER (unless "lp"), then the Default line of ~/.cups/lpoptions, then that of the
// system's lpoptions; with the options the lpoptions files give it.
// Not cupsGetNamedDest: it keeps the deadline, but adds the queue's own defaults to the job's options.
struct Destination {
    std::string name;
    std::string instance;
    int optionCount = 0;
    cups_option_t* options = nullptr;

    Destination() = default;
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;
    ~Destination() { cupsFreeOptions(optionCount, options); }

    void setName(const std::string& full) {
        const std::size_t slash = full.find('/');
        name = full.substr(0, slash);
        instance = slash == std::string::npos ? std::string() : full.substr(slash + 1);
    }
};

std::string systemOptionsFile() {
    const char* root = std::getenv("CUPS_SERVERROOT");
    return std::string(root != nullptr && *root != '\0' ? root : "/etc/cups") + "/lpoptions";
}

std::string userOptionsFile() {
    const char* home = std::getenv("HOME");
    return home != nullptr && *home != '\0' ? std::string(home) + "/.cups/lpoptions" : std::string();
}

// Reads the lines "Dest NAME[/INSTANCE] OPTIONS" and "Default NAME[/INSTANCE] OPTIONS" of an
// lpoptions file: the name of its Default line into defaultName when asked, and the options
// of the destination's lines into it.
void readOptionsFile(const std::string& path, Destination* dest, std::string* defaultName) {
    if (path.empty()) return;
    FILE* file = std::fopen(path.c_str(), "re");
    if (file == nullptr) return;
    char line[MaxOptionsLine];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        char* rest = line;
        const bool isDefault = strncasecmp(rest, "Default ", 8) == 0;
        if (!isDefault && strncasecmp(rest, "Dest ", 5) != 0) continue;
        rest += isDefault ? 8 : 5;
        while (*rest == ' ' || *rest == '\t') ++rest;
        const std::size_t length = std::strcspn(rest, " \t\r\n");
        const std::string full(rest, length);
        rest += length;
        if (full.empty()) continue;
        if (isDefault && defaultName != nullptr && defaultName->empty()) *defaultName = full;
        if (dest == nullptr || dest->name.empty()) continue;
        const std::size_t slash = full.find('/');
        const std::string name = full.substr(0, slash);
        const std::string instance = slash == std::string::npos ? std::string() : full.substr(slash + 1);
        // A destination's instance takes the options of the destination itself first.
        if (strcasecmp(name.c_str(), dest->name.c_str()) != 0) continue;
        if (!instance.empty() && strcasecmp(instance.c_str(), dest->instance.c_str()) != 0) continue;
        rest[std::strcspn(rest, "\r\n")] = '\0';
        dest->optionCount = cupsParseOptions(rest, dest->optionCount, &dest->options);
    }
    std::fclose(file);
}

// The name of the default destination when it is chosen locally, else empty.
std::string localDefaultName() {
    const char* env = std::getenv("LPDEST");
    if (env == nullptr) {
        env = std::getenv("PRINTER");
        if (env != nullptr && std::strcmp(env, "lp") == 0) env = nullptr;
    }
    if (env != nullptr && *env != '\0') return env;
    std::string name;
    readOptionsFile(userOptionsFile(), nullptr, &name);
    if (name.empty()) readOptionsFile(systemOptionsFile(), nullptr, &name);
    return name;
}

void readDestinationOptions(Destination& dest) {
    readOptionsFile(systemOptionsFile(), &dest, nullptr);
    readOptionsFile(userOptionsFile(), &dest, nullptr);
}

class Response {
public:
    explicit Response(ipp_t* ipp = nullptr) : ipp_(ipp) {}
    ~Response() { ippDelete(ipp_); }
    Response(const Response&) = delete;
    Response& operator=(const Response&) = delete;
    Response& operator=(ipp_t* ipp) {
        ippDelete(ipp_);
        ipp_ = ipp;
        return *this;
    }
    ipp_t* get() const { return ipp_; }
    ipp_t* release() {
        ipp_t* ipp = ipp_;
        ipp_ = nullptr;
        return ipp;
    }
    bool succeeded() const { return ipp_ != nullptr && ippGetStatusCode(ipp_) <= IPP_STATUS_OK_CONFLICTING; }

private:
    ipp_t* ipp_;
};

// A connection to the print server whose every wait ends by the deadline.
class Server {
public:
    explicit Server(long long deadline) : deadline_(deadline) {
        cupsSetPasswordCB2(noPassword, nullptr);
        connect(cupsServer(), ippPort(), cupsEncryption());
    }
    ~Server() {
        if (http_ != nullptr) httpClose(http_);
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool connected() const { return http_ != nullptr; }

    // Sends the request with the bytes after it and returns the server's IPP response, or
    // null when it gave none: no answer, a reset, an HTTP error, or redirects beyond
    // MaxRedirects for the whole conversation.
    ipp_t* exchange(ipp_t* request, std::string resource, const unsigned char* bytes = nullptr, size_t count = 0) {
        int sends = 0;
        while (http_ != nullptr && sends < MaxSends && nowMs() < deadline_) {
            http_status_t status = cupsSendRequest(http_, request, resource.c_str(), ippLength(request) + count);
            if (status == HTTP_STATUS_CONTINUE && count > 0)
                status = cupsWriteRequestData(http_, reinterpret_cast<const char*>(bytes), count);
            if (status == HTTP_STATUS_CONTINUE || status == HTTP_STATUS_OK) {
                ipp_t* response = cupsGetResponse(http_, resource.c_str());
                if (response != nullptr) {
                    httpFlush(http_);
                    return response;
                }
                status = httpGetStatus(http_);
            }
            if (status == HTTP_STATUS_UNAUTHORIZED) {
                // The challenge is answered now (the connection knows the credentials).
                ++sends;
            } else if (!isRedirect(status) || !followRedirect(resource)) {
                return nullptr;
            }
        }
        return nullptr;
    }

private:
    static bool isRedirect(http_status_t status) {
        const int code = static_cast<int>(status);
        return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
    }

    void connect(const char* host, int port, http_encryption_t encryption) {
        if (http_ != nullptr) httpClose(http_);
        http_ = nullptr;
        const long long left = deadline_ - nowMs();
        if (left <= 0) return;
        http_ = httpConnect2(host, port, nullptr, AF_UNSPEC, encryption, 1, static_cast<int>(left), nullptr);
        if (http_ != nullptr) httpSetTimeout(http_, 1.0, beforeDeadline, &deadline_);
    }

    // Goes on at the redirect's location, a few times at most.
    bool followRedirect(std::string& resource) {
        if (redirects_ >= MaxRedirects) return false;
        ++redirects_;
        const char* location = httpGetField(http_, HTTP_FIELD_LOCATION);
        char scheme[32], user[256], host[256], path[1024];
        int port = 0;
        if (location == nullptr ||
            httpSeparateURI(HTTP_URI_CODING_ALL, location, scheme, sizeof scheme, user, sizeof user, host, sizeof host,
                            &port, path, sizeof path) < HTTP_URI_STATUS_OK)
            return false;
        const bool secure = std::strcmp(scheme, "ipps") == 0 || std::strcmp(scheme, "https") == 0;
        if (!secure && std::strcmp(scheme, "ipp") != 0 && std::strcmp(scheme, "http") != 0) return false;
        const std::string target = host;
        connect(target.c_str(), port, secure ? HTTP_ENCRYPTION_ALWAYS : cupsEncryption());
        resource = path;
        return http_ != nullptr;
    }

    long long deadline_;
    http_t* http_ = nullptr;
    int redirects_ = 0;
};

ipp_t* newRequest(ipp_op_t operation, const std::string& printer) {
    ipp_t* request = ippNewRequest(operation);
    if (!printer.empty()) {
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                         printer.c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    }
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return request;
}

// The destination's attributes (its name included), or null when the server has none.
ipp_t* destinationAttributes(Server& server, const std::string& name) {
    static const char* const wanted[] = {"printer-name", "printer-state", "printer-state-reasons",
                                         "printer-is-accepting-jobs"};
    ipp_t* request = newRequest(name.empty() ? IPP_OP_CUPS_GET_DEFAULT : IPP_OP_GET_PRINTER_ATTRIBUTES, name);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(sizeof wanted / sizeof wanted[0]), nullptr, wanted);
    Response response(server.exchange(request, "/"));
    ippDelete(request);
    return response.succeeded() ? response.release() : nullptr;
}

int conditionOf(ipp_t* attributes) {
    ipp_attribute_t* accepting = ippFindAttribute(attributes, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    ipp_attribute_t* state = ippFindAttribute(attributes, "printer-state", IPP_TAG_ENUM);
    ipp_attribute_t* reasons = ippFindAttribute(attributes, "printer-state-reasons", IPP_TAG_KEYWORD);
    std::string reasonList;
    for (int i = 0; i < ippGetCount(reasons); ++i) {
        if (i > 0) reasonList += ',';
        const char* reason = ippGetString(reasons, i, nullptr);
        reasonList += reason != nullptr ? reason : "";
    }
    return destinationCondition(accepting == nullptr || ippGetBoolean(accepting, 0) != 0,
                                state != nullptr ? ippGetInteger(state, 0) : 0, reasonList);
}

// The default destination's name (from the server when it is not chosen locally) and
// attributes; false when there is none or the server gave no answer.
bool findDestination(Server& server, Destination& dest, Response& attributes) {
    const std::string local = localDefaultName();
    if (!local.empty()) dest.setName(local);
    attributes = destinationAttributes(server, dest.name);
    if (attributes.get() == nullptr) return false;
    if (dest.name.empty()) {
        const char* name = ippGetString(ippFindAttribute(attributes.get(), "printer-name", IPP_TAG_NAME), 0, nullptr);
        if (name == nullptr || *name == '\0') return false;
        dest.setName(name);
    }
    return true;
}

int check(long long deadline) {
    Server server(deadline);
    if (!server.connected()) return err::DeviceTimeout;
    Destination dest;
    Response attributes;
    if (!findDestination(server, dest, attributes)) return err::DeviceTimeout;
    return conditionOf(attributes.get());
}

// The printout as one Print-Job request, the document inside it, so the server takes the
// job only once it has the whole document; printed only when its answer says so.
int submit(long long deadline, const char* title, const unsigned char* bytes, size_t count) {
    Server server(deadline);
    if (!server.connected()) return err::DeviceTimeout;
    Destination dest;
    Response attributes;
    if (!findDestination(server, dest, attributes)) return err::DeviceTimeout;
    readDestinationOptions(dest);
    ipp_t* request = newRequest(IPP_OP_PRINT_JOB, dest.name);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, CUPS_FORMAT_TEXT);
    // The destination's own options (those of lpoptions) go with the job.
    cupsEncodeOptions2(request, dest.optionCount, dest.options, IPP_TAG_OPERATION);
    cupsEncodeOptions2(request, dest.optionCount, dest.options, IPP_TAG_JOB);
    Response response(server.exchange(request, "/printers/" + dest.name, bytes, count));
    ippDelete(request);
    if (!response.succeeded()) return err::DeviceIoError;
    ipp_attribute_t* job = ippFindAttribute(response.get(), "job-id", IPP_TAG_INTEGER);
    return job != nullptr && ippGetInteger(job, 0) > 0 ? 0 : err::DeviceIoError;
}

// The child leaves the terminal and its signals to calcmain: its own process group, the
// default action for every signal (none of calcmain's handlers ever runs in it: signals stay
// blocked from before the fork until this is done), nothing open on the terminal.
void becomeQuietChild() {
    setpgid(0, 0);
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
    signal(SIGPIPE, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    }
}

// Limits the child's data to what it holds now and MaxHeapGrowth more.
void boundHeap() {
    FILE* status = std::fopen("/proc/self/status", "re");
    if (status == nullptr) return;
    char line[256];
    long long dataKb = -1;
    while (dataKb < 0 && std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, "VmData: %lld kB", &dataKb) != 1) dataKb = -1;
    std::fclose(status);
    rlimit limit{};
    if (dataKb < 0 || getrlimit(RLIMIT_DATA, &limit) != 0) return;
    const rlim_t wanted = static_cast<rlim_t>(dataKb) * 1024 + MaxHeapGrowth;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= wanted) return;
    limit.rlim_cur = wanted;
    setrlimit(RLIMIT_DATA, &limit);
}

// Runs the conversation in a child process and gives its code, or 24 when the deadline
// passes first (the child is killed then) and 57 when the child dies without one.
template <typename Conversation>
int withinDeadline(int timeoutMs, Conversation conversation) {
    if (timeoutMs <= 0) return err::DeviceTimeout;
    const long long deadline = nowMs() + timeoutMs;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return err::DeviceTimeout;
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &before);
    const pid_t child = fork();
    if (child != 0) sigprocmask(SIG_SETMASK, &before, nullptr);
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return err::DeviceTimeout;
    }
    if (child == 0) {
        close(pipeEnds[0]);
        becomeQuietChild();
        boundHeap();
        const unsigned char code = static_cast<unsigned char>(conversation(deadline));
        retryingInterrupted([&] { return write(pipeEnds[1], &code, 1); });
        _exit(0);
    }
    close(pipeEnds[1]);
    int code = -1;
    for (;;) {
        const long long left = deadline - nowMs();
        if (left <= 0) break;
        pollfd ready{pipeEnds[0], POLLIN, 0};
        const int n = poll(&ready, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        unsigned char byte = 0;
        const ssize_t got = retryingInterrupted([&] { return read(pipeEnds[0], &byte, 1); });
        if (got < 0 && errno == EAGAIN) continue;  // back to the wait
        code = got == 1 ? byte : err::DeviceIoError;
        break;
    }
    close(pipeEnds[0]);
    if (code < 0) {
        code = err::DeviceTimeout;
        kill(child, SIGKILL);
    }
    retryingInterrupted([&] { return waitpid(child, nullptr, 0); });
    return code;
}

}  // namespace

}  // namespace calc

extern "C" int calc_spooler_check(int timeoutMs) {
    return calc::withinDeadline(timeoutMs, [](long long deadline) { return calc::check(deadline); });
}

extern "C" int calc_spooler_submit(const char* title, const unsigned char* bytes, size_t count, int timeoutMs) {
    return calc::withinDeadline(timeoutMs,
                                [&](long long deadline) { return calc::submit(deadline, title, bytes, count); });
}
