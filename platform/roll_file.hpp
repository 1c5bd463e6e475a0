#pragma once
// The roll of kept tapes on the disk: "tapes-YYYY-MM.txt" in the keeping folder, one a month,
// only ever appended to. It is opened without following a link, created with mode 0666 less
// the umask when missing and never replaced; one owned by another user, or anything but a
// regular file, is refused. A run takes the month's roll with an exclusive lock (flock) for
// the whole life of a block, so the lock of a run that has ended, however it ended, is gone,
// and a block it left open can be closed by the next run that takes the roll.
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "desk/roll_format.hpp"
#include "desk/tape_roll.hpp"
#include "platform/held_folder.hpp"

namespace calc {

// The most bytes of a roll read back; a month of a few thousand full tapes is far below it.
inline constexpr std::size_t RollReadLimit = std::size_t{256} << 20;

class RollFile : public RollSink {
public:
    // The roll of the keeping folder held open (by the program since it started); or of a
    // folder named here and held from now on.
    explicit RollFile(HeldFolder& folder) : folder_(folder) {}
    explicit RollFile(std::string folder)
        : owned_(std::make_unique<HeldFolder>(std::move(folder))), folder_(*owned_) {}
    ~RollFile() override { letGo(); }
    RollFile(const RollFile&) = delete;
    RollFile& operator=(const RollFile&) = delete;

    long take(int year, int month, bool wait) override;
    bool append(std::string_view bytes, bool durable) override;
    void letGo() override;
    std::string where() const override;
    std::string failure() const override;

    // How long take(wait) waits for another run at most.
    int waitMs = 3000;

private:
    std::unique_ptr<HeldFolder> owned_;
    HeldFolder& folder_;
    std::string name_ = "tapes-YYYY-MM.txt";
    std::string shown_;  // the folder's real path, read back when the roll is taken
    int fd_ = -1;
    int error_ = 0;
};

// The tapes of a month's roll in folder: 0 and the tapes, or the failure's errno (a missing
// roll is ENOENT). Only a regular file is read, and no further than RollReadLimit.
int readRoll(const std::string& folder, int year, int month, std::vector<KeptTape>& tapes);

}  // namespace calc
