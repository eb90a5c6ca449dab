// The tables read straight from the executable: tuning values, collision bones,
// map music and guard data, multiplayer skins, and the FILES.BIN directory.
// Input: the executable frame of tests/support/exe_frame.hpp; its selector picks the reader.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "formats/disc/filelist.hpp"
#include "formats/exe/exe_tables.hpp"
#include "formats/exe/executable.hpp"
#include "support/exe/exe_frame.hpp"

using gw::test::FrameTarget;

// Builds an executable from the input and runs a single table reader on it, chosen by the first
// byte. The same byte selects the symbol names put into the frame, so names and reader must be
// picked from it alike. Load errors end the run quietly, while wrong counts in loaded data trap.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The selector is read from data[0] below, so an empty input has to leave here.
    if (size == 0) return 0;
    const gw::Bytes frame(data, size);
    const auto names = gw::test::frame_symbols(FrameTarget::ExeTables, data[0]);
    std::vector<std::uint8_t> elf = gw::test::exe_from_frame(frame, names);
    auto exe = gw::Executable::open(std::move(elf));
    if (!exe) {
        (void)exe.error().message();
        return 0;
    }
    switch (data[0] % gw::test::frame_reader_count(FrameTarget::ExeTables)) {
        case 0: {
            auto tuning = gw::load_tuning(*exe);
            if (!tuning) (void)tuning.error().message();
            break;
        }
        case 1: {
            auto bones = gw::load_collision_bones(*exe);
            if (!bones) (void)bones.error().message();
            break;
        }
        case 2: {
            auto maps = gw::load_map_music(*exe);
            if (!maps) {
                (void)maps.error().message();
                break;
            }
            // Five entries pass and a sixth traps, for either list of an entry.
            for (const gw::MapMusicEntry& e : maps->music)
                if (e.list_a.size() > 5 || e.list_b.size() > 5) __builtin_trap();
            break;
        }
        case 3: {
            auto skins = gw::load_mp_skins(*exe);
            // The size is looked at only after a successful load; a failed one goes on to the
            // error line.
            if (skins && skins->size() != gw::MP_SKIN_COUNT) __builtin_trap();
            if (!skins) (void)skins.error().message();
            break;
        }
        default: {
            auto list = gw::FileList::from_elf(*exe);
            if (!list) {
                (void)list.error().message();
                break;
            }
            // The frame's directory is checked against a fixed archive size, 64 << 20 = 67,108,864
            // bytes.
            if (auto valid = list->validate(64u << 20); !valid) (void)valid.error().message();
            break;
        }
    }
    return 0;
}
