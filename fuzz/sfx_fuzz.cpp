// The sound-effect tables of the executable: effect kinds, per-sound values and
// the sound-to-label pairs. Input: the executable frame of
// tests/support/exe_frame.hpp; its selector picks the reader.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "formats/exe/executable.hpp"
#include "formats/exe/sfx.hpp"
#include "support/exe/exe_frame.hpp"

using gw::test::FrameTarget;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The selector is data[0], read below both for the symbols and for the reader, so an input
    // without a first byte must leave here.
    if (size == 0) return 0;
    const gw::Bytes frame(data, size);
    std::vector<std::uint8_t> elf = gw::test::exe_from_frame(frame, gw::test::frame_symbols(FrameTarget::Sfx, data[0]));
    auto exe = gw::Executable::open(std::move(elf));
    // An image that does not open is an accepted outcome; building the message runs the error path
    // too.
    if (!exe) {
        (void)exe.error().message();
        return 0;
    }
    switch (data[0] % gw::test::frame_reader_count(FrameTarget::Sfx)) {
        case 0: {
            auto effects = gw::load_effect_info(*exe);
            if (!effects) {
                (void)effects.error().message();
                break;
            }
            // The three sound lists run parallel to the records, one element per record, so a
            // differing length traps.
            const std::size_t n = effects->records.size();
            if (effects->sounds_a.size() != n || effects->sounds_b.size() != n || effects->sounds_c.size() != n)
                __builtin_trap();
            // These kinds are fixed and not limited by n: with 2 records, 63 already lies past the
            // end, and the lookups must still return.
            for (std::uint32_t kind : {0u, 1u, 63u, 64u, 0xFFFFFFFFu}) {
                (void)gw::effect_sound(effects->sounds_a, kind);
                (void)gw::effect_particle(*effects, kind);
            }
            break;
        }
        case 1: {
            auto table = gw::load_sfx_output_table(*exe);
            if (!table) (void)table.error().message();
            break;
        }
        case 2: {
            auto durations = gw::load_sfx_output_data(*exe);
            if (!durations) (void)durations.error().message();
            break;
        }
        // Takes every remainder from 3 up; were the reader count 4, selector 7 would land here (7
        // % 4 = 3).
        default: {
            auto pairs = gw::load_snd2lbl(*exe);
            if (!pairs) (void)pairs.error().message();
            break;
        }
    }
    return 0;
}
