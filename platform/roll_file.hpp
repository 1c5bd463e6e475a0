#pragma once
// The kept tapes on the disk, bytes and locks only: the month's roll "tapes-YYYY-MM.txt" in the
// keeping folder, only ever appended to, and each open tape in a file of its own in the
// folder's "open-tapes" subfolder. Every file step is taken relative to the held folder, never
// through a link; a roll or tape file that is not a regular file of the user's own is refused.
// A run holds its open tape's file locked (flock) from before any other run can see it to its
// close, and the month's roll locked while it adds blocks: a lock goes with its run, however
// the run ends, so a run that can lock a tape's file knows that tape's run has let it go.
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "desk/tape_roll.hpp"
#include "platform/held_folder.hpp"

namespace calc {

inline constexpr const char* OpenTapesFolder = "open-tapes";

class RollFile : public RollStore {
public:
    explicit RollFile(HeldFolder& folder) : folder_(folder) {}
    ~RollFile() override;
    RollFile(const RollFile&) = delete;
    RollFile& operator=(const RollFile&) = delete;

    bool openTape(std::string_view first, std::string& id) override;
    bool appendTape(std::string_view bytes, bool durable) override;
    void endTapeOnSignal(std::string_view bytes) override;
    void addOnSignal(int year, int month, std::string_view afterNumber) override;
    void leaveTape() override;
    std::vector<std::string> endedTapes() override;
    bool readEndedTape(const std::string& id, std::string& bytes, std::size_t limit) override;
    void leaveEndedTape(const std::string& id, bool remove) override;
    Take takeRoll(int year, int month, int waitMs) override;
    long long rollSize() override;
    long readRoll(long long at, char* into, std::size_t size) override;
    bool appendRoll(std::string_view bytes) override;
    void letRollGo() override;
    std::string where() const override;
    std::string failure() const override;

private:
    int tapesFolder(bool create);
    bool failed(std::string name);

    HeldFolder& folder_;
    int tapesFd_ = -1;
    int tapeFd_ = -1;
    int rollFd_ = -1;
    std::map<std::string, int> ended_;
    std::string name_ = "tapes-YYYY-MM.txt";
    std::string tapeName_;
    int error_ = 0;
};

// Why a roll or tape file is not read.
enum class RollRefusal { None, Missing, Link, NotRegular, NotOwn, Failed };
struct RollRead {
    RollRefusal refusal = RollRefusal::None;
    int error = 0;  // for Failed
};

// The month's roll, a piece at a time (at most 64 KiB each), into each.
RollRead readRollPieces(HeldFolder& folder, int year, int month, const std::function<void(std::string_view)>& each);
// The open tapes' files (no more than limit bytes of each), with whether their run still holds
// them; nothing when there are none.
void readOpenTapes(HeldFolder& folder, std::size_t limit, const std::function<void(std::string_view, bool)>& each);

}  // namespace calc
