// The guard tables of the executable: type settings, the animation state
// machine (with its lookups) and the sound events.
// Input: the executable frame of tests/support/exe_frame.hpp; its selector picks the reader.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "formats/exe/drone.hpp"
#include "formats/exe/executable.hpp"
#include "support/exe/exe_frame.hpp"

using gw::test::FrameTarget;

// Turns the input into an executable, opens it and hands it to one of the guard table readers. The
// first byte decides twice, first which symbols the frame gets and then which reader runs, so the
// two stay matched. A refused input is a normal result whose message is still fetched; a trap
// means that a loaded table broke its shape.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const gw::Bytes frame(data, size);
    std::vector<std::uint8_t> elf =
        gw::test::exe_from_frame(frame, gw::test::frame_symbols(FrameTarget::Drone, data[0]));
    auto exe = gw::Executable::open(std::move(elf));
    if (!exe) {
        (void)exe.error().message();
        return 0;
    }
    // The remainder keeps every byte value usable; 0 and 1 have their own case and a higher
    // remainder goes to the sound events.
    switch (data[0] % gw::test::frame_reader_count(FrameTarget::Drone)) {
        case 0: {
            auto types = gw::load_drone_type_settings(*exe);
            if (!types) (void)types.error().message();
            break;
        }
        case 1: {
            auto tables = gw::DroneAnimTables::load(*exe);
            if (!tables) {
                (void)tables.error().message();
                break;
            }
            if (tables->states.size() != gw::DroneAnimTables::STATE_COUNT) __builtin_trap();
            for (const gw::AnimState& s : tables->states)
                if (s.transitions.size() > 256) __builtin_trap();
            // The pairs reach the largest 16-bit state and event 0x100, one more than a byte
            // holds. Results are dropped, so these calls only have to return.
            for (std::uint16_t state : std::initializer_list<std::uint16_t>{0, 1, 5, 118, 119, 0xFFFF})
                for (std::uint16_t event : std::initializer_list<std::uint16_t>{0, 1, 7, 0xFF, 0x100}) {
                    (void)tables->transition(event, state);
                    (void)tables->resolve(event, state, 3);
                    (void)tables->resolve(event, state, 0xFFFF);
                }
            break;
        }
        default: {
            auto sfx = gw::load_drone_sfx_info(*exe);
            if (!sfx) (void)sfx.error().message();
            break;
        }
    }
    return 0;
}
