// A step-limited interpreter of the console's main processor (MIPS R5900, "EE")
// for the few static initialisers whose tables the game builds at start-up, and
// the memory image of the executable with its zero-filled segment tails.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "core/buf.hpp"

namespace gw {

class Executable;

// One block of the memory image: bytes owned by the interpreter from `base` on.
struct EeRegion {
    std::uint32_t base = 0;
    std::vector<std::uint8_t> bytes;
};

// A general register: all 128 bits as a low and a high 64-bit half.
struct Gpr {
    std::uint64_t lo = 0;
    std::uint64_t hi = 0;
    bool operator==(const Gpr&) const = default;
};

class Ee {
public:
    static constexpr std::uint32_t STACK_BASE = 0x01EF0000;
    static constexpr std::uint32_t STACK_SIZE = 0x10000;
    static constexpr std::uint32_t STACK_POINTER = 0x01EFFF00;
    // Return address handed to the routine; reaching it ends the run.
    static constexpr std::uint32_t RETURN_SENTINEL = 0xFFFFFFF0;
    // The console has 32 MiB; a larger image can only come from a damaged executable.
    static constexpr std::uint64_t MAX_IMAGE_BYTES = 64ull << 20;
    // Fill hook calls are not steps, so the step limit alone does not bound their work:
    // a short loop around a large fill would write for hours. A run fills at most this
    // many bytes in all, four times the largest image.
    static constexpr std::uint64_t MAX_FILL_BYTES = 4 * MAX_IMAGE_BYTES;

    // The executable's loadable segments (each as long as the larger of its file and
    // memory sizes, the tail zero) followed by the stack; `memset` becomes the fill hook.
    // A new image every call: a run changes its memory, never the executable.
    static FormatResult<Ee> create(const Executable& exe);
    // An interpreter over a memory image made by the caller; the stack region is added after it.
    static Ee from_memory(std::vector<EeRegion> regions, std::optional<std::uint32_t> fill_routine = std::nullopt,
                          std::uint32_t gp = 0);

    // Runs from `entry` until the routine returns to RETURN_SENTINEL.
    FormatResult<void> run(std::uint32_t entry, std::uint32_t a0, std::uint32_t a1, std::uint64_t limit);
    // `size` bytes at `addr`, borrowed from the memory image.
    FormatResult<Bytes> read(std::uint32_t addr, std::uint64_t size) const;
    FormatResult<void> write(std::uint32_t addr, Bytes bytes);
    // Executes one instruction found at `pc`; the result is the branch target when it branches.
    FormatResult<std::optional<std::uint32_t>> step(std::uint32_t pc, std::uint32_t word);

    Gpr gpr(unsigned r) const { return gpr_[r & 31]; }
    // r0 stays zero whatever is set.
    void set_gpr(unsigned r, Gpr value) {
        if ((r & 31) != 0) gpr_[r & 31] = value;
    }
    std::array<float, 4> vf(unsigned r) const;
    void set_vf(unsigned r, std::array<float, 4> value);
    std::array<float, 4> vector_acc() const;
    std::uint32_t fpr(unsigned r) const { return fpr_[r & 31]; }
    void set_fpr(unsigned r, std::uint32_t bits) { fpr_[r & 31] = bits; }
    float float_acc() const { return float_acc_; }
    bool float_condition() const { return float_cond_; }
    std::uint64_t hi() const { return hi_; }
    std::uint64_t lo() const { return lo_; }
    std::uint64_t steps() const { return steps_; }
    const std::vector<EeRegion>& regions() const { return regions_; }

private:
    Ee() = default;

    // What one executed instruction asks of the run loop.
    enum class Flow : std::uint8_t { Next, Branch, Fail };

    Flow exec(std::uint32_t pc, std::uint32_t word);
    Flow exec_special(std::uint32_t pc, std::uint32_t word);
    Flow exec_cop1(std::uint32_t pc, std::uint32_t word);
    Flow exec_cop2(std::uint32_t pc, std::uint32_t word);
    Flow unimplemented(std::uint32_t pc, std::uint32_t word);
    Flow access_error(std::uint32_t addr, std::uint64_t size);

    // Start of `size` bytes at `addr` in the first region that holds all of them, or null.
    std::uint8_t* find(std::uint32_t addr, std::uint64_t size);
    const std::uint8_t* find(std::uint32_t addr, std::uint64_t size) const;
    bool fill(std::uint32_t addr, std::uint8_t value, std::uint32_t count);

    void write_gpr(unsigned r, std::uint64_t value) {
        if (r != 0) gpr_[r] = Gpr{value, 0};
    }

    std::array<Gpr, 32> gpr_{};
    std::array<std::array<std::uint32_t, 4>, 32> vf_{};  // bit patterns of x, y, z, w
    std::array<std::uint32_t, 32> fpr_{};                 // bit patterns
    std::array<std::uint32_t, 4> vacc_{};
    std::uint64_t hi_ = 0, lo_ = 0;
    std::uint64_t steps_ = 0;
    bool fill_known_ = false;
    std::uint32_t fill_address_ = 0;
    std::vector<EeRegion> regions_;
    float float_acc_ = 0.0f;
    bool float_cond_ = false;
    bool skip_delay_slot_ = false;

    std::uint32_t branch_target_ = 0;  // valid after Flow::Branch
    FormatError error_;                // valid after Flow::Fail
};

}  // namespace gw
