// The multiplayer animation table (read at its fixed address from the
// interpreter's memory image) and the animation choice made from it.
// Input: the executable frame of tests/support/exe_frame.hpp.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "formats/exe/executable.hpp"
#include "formats/exe/mpanim.hpp"
#include "support/exe/exe_frame.hpp"

using gw::test::FrameTarget;

// Turns the input into an executable image, opens it, reads the table and runs the selection over
// a fixed grid of kinds, states, speeds and switch words. An image that fails to open or a table
// that fails to read ends the run normally.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const gw::Bytes frame(data, size);
    // The first byte picks the symbols yet also stays in the frame, so an empty input has to
    // return before this.
    std::vector<std::uint8_t> elf =
        gw::test::exe_from_frame(frame, gw::test::frame_symbols(FrameTarget::MpAnim, data[0]));
    auto exe = gw::Executable::open(std::move(elf));
    if (!exe) {
        (void)exe.error().message();
        return 0;
    }
    auto table = gw::read_mp_anim_table(*exe);
    if (!table) {
        (void)table.error().message();
        return 0;
    }
    for (std::uint32_t kind : {999u, 0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u})
        for (std::uint8_t state : std::initializer_list<std::uint8_t>{0, 4, 13, 14})
            for (float speed : {0.0f, 0.05f, -1.0f, 1e30f})
                for (std::uint32_t sw : {0u, 1u}) {
                    gw::MpAnimBody body;
                    body.speed = speed;
                    body.state = state;
                    body.switch_word = sw;
                    body.clock_a = 0.5f;
                    body.clock_b = 0.25f;
                    const gw::MpAnimChoice choice = gw::mp_anim_select(*table, kind, body);
                    // The range test is negated so that a NaN weight, which fails both
                    // comparisons, traps too.
                    if (!(choice.weight >= 0.0f && choice.weight <= 1.0f)) __builtin_trap();
                }
    return 0;
}
