/*
 * Keeps a month's roll file and the runs' tape files, reached through descriptors relative to a
 * held folder and its open-tapes folder. A run opens its own tape under a hidden name, locks it,
 * writes its first bytes and only then links it to its visible name, so a visible tape whose lock
 * can be taken belongs to a run that has let it go. endedTapes takes such tapes with their locks
 * held, for readEndedTape and leaveEndedTape to read and then remove; takeRoll locks the roll,
 * within a wait, before rollSize, readRoll and appendRoll use it. An ending signal's handler, set
 * up by addOnSignal, copies the closed tape into the roll as a new numbered block, using only
 * static buffers.
 */
#include "platform/roll_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "console/file_path.hpp"
#include "desk/roll_format.hpp"
#include "platform/ending_signals.hpp"
#include "platform/system_calls.hpp"

namespace calc {

namespace {

// Pause between tries for the roll's lock in takeRoll: a waitMs of 1000 allows at most about 50
// pauses.
constexpr long PauseNs = 20'000'000;
// Tape names end in this; an id is the name without it.
constexpr std::string_view TapeSuffix = ".tape";
// Tapes this process has opened, for identities of their own.
unsigned tapesOpened = 0;

// O_NOFOLLOW refuses a link as the last step, O_NONBLOCK keeps a FIFO from holding up the open,
// and O_NOCTTY keeps a terminal from becoming the controlling one.
constexpr int ReadFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

int openIn(int folder, const std::string& name, int flags, mode_t mode = 0) {
    return retryingInterrupted([&] { return systemCalls().openat(folder, name.c_str(), flags, mode); });
}

// Set to -1 after closing, so a later letRollGo, leaveTape or destructor closes nothing twice; a
// negative fd is left alone.
void closeFd(int& fd) {
    if (fd >= 0) systemCalls().close(fd);
    fd = -1;
}

// Why the file on fd is not one of ours to read or write; None when it is.
RollRefusal refusalOf(int fd) {
    struct stat st{};
    // Checked in order: a failing fstat, then anything but a regular file, then a file owned by
    // another effective user.
    if (systemCalls().fstat(fd, &st) != 0) return RollRefusal::Failed;
    if (!S_ISREG(st.st_mode)) return RollRefusal::NotRegular;
    if (st.st_uid != ::geteuid()) return RollRefusal::NotOwn;
    return RollRefusal::None;
}

int errorOf(RollRefusal refusal) {
    switch (refusal) {
    case RollRefusal::None: return 0;
    case RollRefusal::Missing: return ENOENT;
    case RollRefusal::Link: return ELOOP;
    case RollRefusal::NotRegular: return EINVAL;
    case RollRefusal::NotOwn: return EPERM;
    // Meaningful only straight after the failing call, whose errno it hands on.
    case RollRefusal::Failed: return errno;
    }
    return EINVAL;
}

// Reads all of size bytes at offset at, or to the file's end: the bytes read, or -1.
long readFully(int fd, char* into, std::size_t size, long long at) {
    std::size_t got = 0;
    // pread may return fewer bytes than asked, so it loops; 0 means end of file, which makes the
    // result shorter: asking 256 of a 100-byte file gives 100. An error gives -1 even after some
    // bytes came.
    while (got < size) {
        const ssize_t n = retryingInterrupted(
            [&] { return systemCalls().pread(fd, into + got, size - got, static_cast<off_t>(at + static_cast<long long>(got))); });
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<long>(got);
}

bool isTapeName(std::string_view name) {
    // Hidden names (the ones openTape writes under) and ".tape" alone are not tapes: "a.tape" is,
    // ".a.tape" is not.
    return name.size() > TapeSuffix.size() && name.front() != '.' && name.substr(name.size() - TapeSuffix.size()) == TapeSuffix;
}

// The names of the tape files in the open tapes' folder held on fd.
std::vector<std::string> tapeNames(int fd) {
    std::vector<std::string> names;
    // A descriptor of its own for the listing, so that fd stays open for the caller; it is closed
    // here when the listing cannot be made.
    const int listing = retryingInterrupted([&] { return systemCalls().openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
    if (listing < 0) return names;
    DIR* dir = systemCalls().openListing(listing);
    if (dir == nullptr) {
        systemCalls().close(listing);
        return names;
    }
    while (const dirent* entry = systemCalls().readListing(dir))
        if (isTapeName(entry->d_name)) names.emplace_back(entry->d_name);
    systemCalls().closeListing(dir);
    return names;
}

int openTapesFolder(HeldFolder& folder) {
    const int at = folder.descriptor();
    if (at < 0) return -1;
    // The folder must be a directory reached without following a link.
    const int fd = openIn(at, OpenTapesFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st{};
    // One owned by another user is refused with EPERM, so that callers reading errno see a
    // refusal.
    if (systemCalls().fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
        systemCalls().close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

// What an ending signal's handler needs to add the run's closed tape to the roll: set with the
// handler off (callOnEndingSignal(nullptr)), so that it never sees it half written.
struct OnSignal {
    // Fixed arrays, so that the handler reads them without allocating; addOnSignal leaves the
    // handler off when a name does not fit with its terminator. afterNumber is not terminated:
    // afterLength gives its size.
    int folder = -1;
    int tapes = -1;
    char rollName[32] = {};
    char tapeName[96] = {};
    char afterNumber[160] = {};
    std::size_t afterLength = 0;
};
OnSignal onSignal;
// One static 16 KiB buffer, used in turn by anotherTapeEnded and addClosedTapeToRoll.
char signalPiece[16 * 1024];
// With 10 ms pauses the handler tries the roll's lock about 20 times at most.
constexpr long SignalWaitNs = 200'000'000;  // how long the handler waits for the roll
constexpr long SignalPauseNs = 10'000'000;

// Whether the open tapes' folder holds a tape other than ours whose run has let it go: it would
// have to be added first (it may be the roll's last block already), which the next run does.
bool anotherTapeEnded() {
    // The tapes folder's descriptor is rewound and read raw; a failing seek or read counts as
    // another ended tape, so the handler adds nothing.
    if (systemCalls().seek(onSignal.tapes, 0, SEEK_SET) != 0) return true;
    for (;;) {
        const long n = systemCalls().readEntries(onSignal.tapes, signalPiece, sizeof signalPiece);
        if (n < 0) return true;
        if (n == 0) return false;
        for (long at = 0; at < n;) {
            // The buffer holds packed dirent64 records; d_reclen steps to the next.
            const auto* entry = reinterpret_cast<const dirent64*>(signalPiece + at);
            at += entry->d_reclen;
            const std::string_view name = entry->d_name;
            if (!isTapeName(name) || name == onSignal.tapeName) continue;
            const int fd = systemCalls().openat(onSignal.tapes, entry->d_name, ReadFlags, 0);
            if (fd < 0) continue;
            // A lock that can be taken means that tape's run has let it go; closing fd drops the
            // lock taken here at once.
            const bool free = systemCalls().flock(fd, LOCK_EX | LOCK_NB) == 0;
            systemCalls().close(fd);
            if (free) return true;
        }
    }
}

// Adds the closed tape to the roll, within a short wait for the roll: safe in a signal handler.
void addClosedTapeToRoll(int roll, int tape) {
    struct stat st{};
    if (systemCalls().fstat(roll, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return;
    // Tries every 10 ms up to 200 ms; an error other than EWOULDBLOCK or EINTR gives up at once.
    for (long waited = 0; systemCalls().flock(roll, LOCK_EX | LOCK_NB) != 0; waited += SignalPauseNs) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= SignalWaitNs) return;
        sleepFor(SignalPauseNs);
    }
    struct stat tapeStat{};
    // The roll is measured again now that it is locked: it may have grown during the wait.
    if (anotherTapeEnded() || systemCalls().fstat(roll, &st) != 0 || systemCalls().fstat(tape, &tapeStat) != 0) return;
    // The roll's last block: its number, and whether it was closed.
    LastHeading last;
    const long long size = st.st_size;
    // Reads back from the end in 16 KiB pieces until the last heading is found: a 40000-byte roll
    // is read at 23616..40000, then 7232..23616, then 0..7232.
    for (long long at = size; at > 0 && !last.found();) {
        const long long from = at > static_cast<long long>(sizeof signalPiece) ? at - static_cast<long long>(sizeof signalPiece) : 0;
        const long n = readFully(roll, signalPiece, static_cast<std::size_t>(at - from), from);
        if (n != at - from) return;
        last.readBack(std::string_view(signalPiece, static_cast<std::size_t>(n)), from);
        at = from;
    }
    BlockEnd end;
    // From the last heading (or the last byte when there is none) to the end, so that BlockEnd
    // sees the whole last block and whether the roll ends a line.
    for (long long at = last.found() ? last.at() : (size > 0 ? size - 1 : 0); at < size;) {
        const long n = readFully(roll, signalPiece, sizeof signalPiece, at);
        if (n <= 0) return;
        end.read(std::string_view(signalPiece, static_cast<std::size_t>(n)));
        at += n;
    }
    if (last.found() && !end.closed()) return;  // a torn block: the next run closes it first
    // The tape's file: its first line and its end line give way to the block's.
    const long head = readFully(tape, signalPiece, 256, 0);
    const std::string_view start(signalPiece, head > 0 ? static_cast<std::size_t>(head) : 0);
    const std::size_t firstLine = start.find('\n');
    const long long bodyEnd = static_cast<long long>(tapeStat.st_size) - static_cast<long long>(OpenTapeEndLine.size());
    if (firstLine == std::string_view::npos || bodyEnd < static_cast<long long>(firstLine) + 1 ||
        readFully(tape, signalPiece, OpenTapeEndLine.size(), bodyEnd) != static_cast<long>(OpenTapeEndLine.size()) ||
        std::string_view(signalPiece, OpenTapeEndLine.size()) != OpenTapeEndLine)
        return;
    const long number = last.number() + 1;
    // The newline at signalPiece[0] is sent only when the roll does not end a line already: length
    // 1 takes it in, 0 leaves it out.
    std::size_t length = end.endsLine() ? 0 : 1;
    signalPiece[0] = '\n';
    const std::size_t heading = rollHeadingInto(signalPiece + length, sizeof signalPiece - length, number,
                                                std::string_view(onSignal.afterNumber, onSignal.afterLength));
    // A heading of 0 bytes did not fit the buffer.
    if (heading == 0 || writeAll(roll, std::string_view(signalPiece, length + heading), 1000) != Delivery::Whole) return;
    // Copies the body between the first line and the end line in pieces of at most 16 KiB.
    for (long long at = static_cast<long long>(firstLine) + 1; at < bodyEnd;) {
        const std::size_t want = static_cast<std::size_t>(bodyEnd - at < static_cast<long long>(sizeof signalPiece) ? bodyEnd - at : sizeof signalPiece);
        const long n = readFully(tape, signalPiece, want, at);
        if (n <= 0 || writeAll(roll, std::string_view(signalPiece, static_cast<std::size_t>(n)), 1000) != Delivery::Whole) return;
        at += n;
    }
    length = rollEndInto(signalPiece, sizeof signalPiece, number);
    // The roll reaches the disk before the tape is removed; any failure up to here leaves the tape
    // for the next run.
    if (writeAll(roll, std::string_view(signalPiece, length), 1000) != Delivery::Whole || systemCalls().fsync(roll) != 0) return;
    systemCalls().unlinkat(onSignal.tapes, onSignal.tapeName, 0);
}

// The ending signal's second step, after the tape's own file is closed.
void addTapeOnSignal() {
    // errno is put back because the handler interrupts code that may be about to read it.
    const int savedErrno = errno;
    // The roll is created when missing, its mode 0666 narrowed by the umask.
    const int roll = systemCalls().openat(onSignal.folder, onSignal.rollName,
                                          O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    const int tape = systemCalls().openat(onSignal.tapes, onSignal.tapeName, ReadFlags, 0);
    if (roll >= 0 && tape >= 0) addClosedTapeToRoll(roll, tape);
    if (tape >= 0) systemCalls().close(tape);
    if (roll >= 0) systemCalls().close(roll);  // its lock goes with it
    errno = savedErrno;
}

}  // namespace

RollFile::~RollFile() {
    // The roll is let go and the run's tape left first; ended tapes still held are closed without
    // being removed, which drops their locks; the tapes folder goes last.
    letRollGo();
    leaveTape();
    for (auto& [id, fd] : ended_) systemCalls().close(fd);
    closeFd(tapesFd_);
}

bool RollFile::failed(std::string name) {
    // Records errno as the failed call left it and the name where() reports; always false, so a
    // caller can return it.
    error_ = errno;
    name_ = std::move(name);
    return false;
}

int RollFile::tapesFolder(bool create) {
    // Opened once and kept until the destructor.
    if (tapesFd_ >= 0) return tapesFd_;
    tapesFd_ = openTapesFolder(folder_);
    // Created only when asked for and missing; EEXIST covers another run creating it in between.
    if (tapesFd_ < 0 && errno == ENOENT && create && folder_.descriptor() >= 0) {
        if (systemCalls().mkdirat(folder_.descriptor(), OpenTapesFolder, 0700) == 0 || errno == EEXIST)
            tapesFd_ = openTapesFolder(folder_);
    }
    return tapesFd_;
}

bool RollFile::openTape(std::string_view first, std::string& id) {
    // A tape already open is left first.
    leaveTape();
    error_ = 0;
    const int tapes = tapesFolder(true);
    if (tapes < 0) return failed(OpenTapesFolder);
    // Written and locked under a name no run looks at, then given its own: no run sees it unlocked.
    for (int tries = 0; tries < 100; ++tries) {
        id = std::to_string(::getpid()) + "-" + std::to_string(static_cast<long long>(std::time(nullptr))) + "-" +
             std::to_string(++tapesOpened);
        const std::string name = id + std::string(TapeSuffix), hidden = "." + name;
        // O_EXCL fails on a hidden name already there, which moves on to the next id.
        const int fd = openIn(tapes, hidden, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return failed(std::string(OpenTapesFolder) + "/" + hidden);
        tapeFd_ = fd;
        name_ = std::string(OpenTapesFolder) + "/" + name;
        // Linked to its own name, which never replaces a tape already there.
        const bool ready = retryingInterrupted([&] { return systemCalls().flock(fd, LOCK_EX | LOCK_NB); }) == 0 &&
                           writeAll(fd, first, 5000) == Delivery::Whole &&
                           retryingInterrupted([&] { return systemCalls().fsync(fd); }) == 0;
        // linkat fails with EEXIST on an existing name instead of replacing that tape.
        const bool linked = ready && systemCalls().linkat(tapes, hidden.c_str(), tapes, name.c_str(), 0) == 0;
        // Kept before unlinkat can change errno.
        const int error = errno;
        // The hidden name is removed whatever happened; a linked tape lives on under its visible
        // name, an unlinked one goes with its last close.
        systemCalls().unlinkat(tapes, hidden.c_str(), 0);
        if (linked) {
            tapeName_ = name;
            // The folder is synced so that the new name lasts.
            retryingInterrupted([&] { return systemCalls().fsync(tapes); });
            return true;
        }
        closeFd(tapeFd_);
        // Only a visible name already taken leads to another try; any other failure ends with its
        // error.
        if (ready && error == EEXIST) continue;
        error_ = error;
        return false;
    }
    // A hundred clashes end as EEXIST.
    errno = EEXIST;
    return failed(OpenTapesFolder);
}

// Without durable the bytes may still be only in the system's cache when this returns true.
bool RollFile::appendTape(std::string_view bytes, bool durable) {
    if (tapeFd_ < 0) {
        error_ = EBADF;
        return false;
    }
    if (writeAll(tapeFd_, bytes, 5000) != Delivery::Whole ||
        (durable && retryingInterrupted([&] { return systemCalls().fsync(tapeFd_); }) != 0)) {
        error_ = errno;
        return false;
    }
    return true;
}

// Empty bytes pass -1 as the descriptor, as leaveTape does.
void RollFile::endTapeOnSignal(std::string_view bytes) { writeOnEndingSignal(bytes.empty() ? -1 : tapeFd_, bytes); }

void RollFile::addOnSignal(int year, int month, std::string_view afterNumber) {
    callOnEndingSignal(nullptr);
    const std::string roll = rollFileName(year, month);
    // The handler stays off when there is no tape or folder or a name does not fit; afterNumber
    // may fill its array, having no terminator.
    if (tapeFd_ < 0 || folder_.descriptor() < 0 || roll.size() >= sizeof onSignal.rollName ||
        tapeName_.size() >= sizeof onSignal.tapeName || afterNumber.size() > sizeof onSignal.afterNumber)
        return;
    onSignal.folder = folder_.descriptor();
    onSignal.tapes = tapesFd_;
    roll.copy(onSignal.rollName, roll.size());
    onSignal.rollName[roll.size()] = '\0';
    tapeName_.copy(onSignal.tapeName, tapeName_.size());
    onSignal.tapeName[tapeName_.size()] = '\0';
    afterNumber.copy(onSignal.afterNumber, afterNumber.size());
    onSignal.afterLength = afterNumber.size();
    callOnEndingSignal(addTapeOnSignal);
}

// The handler is turned off before the tape closes, so that it never refers to a tape this run has
// closed.
void RollFile::leaveTape() {
    if (tapeFd_ < 0) return;
    callOnEndingSignal(nullptr);
    writeOnEndingSignal(-1, {});
    closeFd(tapeFd_);  // its lock goes with it
}

// Ids already held are skipped; each new one is kept open and locked until leaveEndedTape or the
// destructor, so no other run adds it meanwhile.
std::vector<std::string> RollFile::endedTapes() {
    std::vector<std::string> ids;
    const int tapes = tapesFolder(false);
    if (tapes < 0) return ids;
    for (const std::string& name : tapeNames(tapes)) {
        const std::string id = name.substr(0, name.size() - TapeSuffix.size());
        if (ended_.count(id) != 0) continue;
        int fd = openIn(tapes, name, ReadFlags);
        if (fd < 0) continue;
        // A tape of another user, or one whose lock its run still holds, is passed over.
        if (refusalOf(fd) != RollRefusal::None || retryingInterrupted([&] { return systemCalls().flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
            closeFd(fd);  // another's file, or its run holds it
            continue;
        }
        ended_[id] = fd;
        ids.push_back(id);
    }
    return ids;
}

bool RollFile::readEndedTape(const std::string& id, std::string& bytes, std::size_t limit) {
    const auto it = ended_.find(id);
    if (it == ended_.end()) return false;
    // A tape longer than limit is read only up to limit; the string is shrunk to what was read.
    bytes.assign(limit, '\0');
    const long n = readFully(it->second, bytes.data(), limit, 0);
    if (n < 0) return failed(std::string(OpenTapesFolder) + "/" + id + std::string(TapeSuffix));
    bytes.resize(static_cast<std::size_t>(n));
    return true;
}

void RollFile::leaveEndedTape(const std::string& id, bool remove) {
    const auto it = ended_.find(id);
    if (it == ended_.end()) return;
    // Removed while still locked: no run takes it up between.
    if (remove && tapesFd_ >= 0) systemCalls().unlinkat(tapesFd_, (id + std::string(TapeSuffix)).c_str(), 0);
    systemCalls().close(it->second);
    ended_.erase(it);
}

RollStore::Take RollFile::takeRoll(int year, int month, int waitMs) {
    // A roll taken before is let go first.
    letRollGo();
    error_ = 0;
    name_ = rollFileName(year, month);
    const int at = folder_.descriptor();
    if (at < 0) {
        failed(name_);
        return Take::Failed;
    }
    // Never through a link, never waiting on a FIFO, never replacing what is there.
    const int fd = openIn(at, name_, O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        failed(name_);
        return Take::Failed;
    }
    rollFd_ = fd;
    const RollRefusal refusal = refusalOf(fd);
    int error = refusal == RollRefusal::None ? 0 : errorOf(refusal);
    if (error == 0 && retryingInterrupted([&] { return systemCalls().setFlags(fd, O_APPEND); }) != 0) error = errno;
    // The roll for this run alone while it adds blocks.
    const long long deadline = nowMs() + waitMs;
    while (error == 0) {
        if (retryingInterrupted([&] { return systemCalls().flock(fd, LOCK_EX | LOCK_NB); }) == 0) return Take::Taken;
        if (errno != EWOULDBLOCK) {
            error = errno;
        } else if (nowMs() >= deadline) {
            letRollGo();
            return Take::Busy;
        } else {
            sleepFor(PauseNs);
        }
    }
    letRollGo();
    error_ = error;
    return Take::Failed;
}

long long RollFile::rollSize() {
    struct stat st{};
    if (rollFd_ < 0 || systemCalls().fstat(rollFd_, &st) != 0) {
        // EBADF when no roll is taken.
        error_ = rollFd_ < 0 ? EBADF : errno;
        return -1;
    }
    return static_cast<long long>(st.st_size);
}

long RollFile::readRoll(long long at, char* into, std::size_t size) {
    const long n = rollFd_ < 0 ? -1 : readFully(rollFd_, into, size, at);
    if (n < 0) error_ = rollFd_ < 0 ? EBADF : errno;
    return n;
}

bool RollFile::appendRoll(std::string_view bytes) {
    if (rollFd_ < 0) {
        error_ = EBADF;
        return false;
    }
    if (writeAll(rollFd_, bytes, 5000) != Delivery::Whole || retryingInterrupted([&] { return systemCalls().fsync(rollFd_); }) != 0) {
        error_ = errno;
        return false;
    }
    return true;
}

// Closing the roll drops its lock.
void RollFile::letRollGo() { closeFd(rollFd_); }

// Named by the folder held, wherever its path has been moved since.
std::string RollFile::where() const { return withoutControlBytes(inFolder(realPathOf(folder_), name_)); }

// Empty when no error is recorded.
std::string RollFile::failure() const { return error_ == 0 ? std::string() : std::strerror(error_); }

// Reads the whole roll without locking it, in 64 KiB pieces handed to each in order; an error
// midway marks the result Failed, the pieces already handed on stay handed.
RollRead readRollPieces(HeldFolder& folder, int year, int month, const std::function<void(std::string_view)>& each) {
    RollRead result;
    const int at = folder.descriptor();
    const int fd = at < 0 ? -1 : openIn(at, rollFileName(year, month), ReadFlags);
    if (fd < 0) {
        result.error = errno;
        // ELOOP comes from O_NOFOLLOW meeting a link.
        result.refusal = errno == ENOENT ? RollRefusal::Missing : errno == ELOOP ? RollRefusal::Link : RollRefusal::Failed;
        return result;
    }
    result.refusal = refusalOf(fd);
    if (result.refusal != RollRefusal::None) {
        result.error = errorOf(result.refusal);
        systemCalls().close(fd);
        return result;
    }
    std::string piece(64 * 1024, '\0');
    for (long long from = 0;;) {
        const long n = readFully(fd, piece.data(), piece.size(), from);
        if (n < 0) {
            result = {RollRefusal::Failed, errno};
            break;
        }
        if (n == 0) break;
        each(std::string_view(piece.data(), static_cast<std::size_t>(n)));
        from += n;
    }
    systemCalls().close(fd);
    return result;
}

void readOpenTapes(HeldFolder& folder, std::size_t limit, const std::function<void(std::string_view, bool)>& each) {
    // A descriptor of its own for the tapes folder, closed at the end.
    const int tapes = openTapesFolder(folder);
    if (tapes < 0) return;
    std::string bytes;
    for (const std::string& name : tapeNames(tapes)) {
        const int fd = openIn(tapes, name, ReadFlags);
        if (fd < 0) continue;
        if (refusalOf(fd) == RollRefusal::None) {
            // A run that still holds its tape keeps its lock; one that has let it go or ended does not.
            const bool held = retryingInterrupted([&] { return systemCalls().flock(fd, LOCK_SH | LOCK_NB); }) != 0;
            bytes.assign(limit, '\0');
            const long n = readFully(fd, bytes.data(), limit, 0);
            // Each tape is handed on with at most limit bytes.
            if (n >= 0) each(std::string_view(bytes.data(), static_cast<std::size_t>(n)), held);
        }
        systemCalls().close(fd);
    }
    systemCalls().close(tapes);
}

}  // namespace calc
