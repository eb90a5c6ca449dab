// The weapon records (filled by running the executable's initialiser) and the
// ammunition words, with every accessor and both patches.
// Input: the executable frame of tests/support/exe_frame.hpp; its selector picks the reader.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "formats/exe/executable.hpp"
#include "formats/exe/weapon.hpp"
#include "support/exe/exe_frame.hpp"

using gw::test::FrameTarget;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte is read below as the selector, so an empty input has to leave here.
    if (size == 0) return 0;
    const gw::Bytes frame(data, size);
    // The same first byte chooses the symbols placed in the executable and, further down, the
    // reader, so both uses must keep taking `data[0]`.
    std::vector<std::uint8_t> elf =
        gw::test::exe_from_frame(frame, gw::test::frame_symbols(FrameTarget::Weapon, data[0]));
    auto exe = gw::Executable::open(std::move(elf));
    if (!exe) {
        (void)exe.error().message();
        return 0;
    }
    // Remainder 1 runs the ammunition reader alone; every other remainder goes on to the weapon
    // table.
    if (data[0] % gw::test::frame_reader_count(FrameTarget::Weapon) == 1) {
        auto ammo = gw::load_ammo_data(*exe);
        if (!ammo) (void)ammo.error().message();
        return 0;
    }
    auto table = gw::load_weapon_data(*exe);
    if (!table) {
        (void)table.error().message();
        return 0;
    }
    if (table->ammo_words.size() != table->ammo_records.size()) __builtin_trap();
    // Being volatile, the sink forces the sums to be computed, so the optimiser can't drop the
    // accessors' results.
    volatile std::uint64_t sink = 0;
    // The last index is the first one past the table, so the accessors must cope with a weapon
    // that does not exist.
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{42}, std::size_t{55}, std::size_t{255},
                          table->weapons.size()}) {
        // The accessors that take a byte see the index modulo 256: 255 stays 255, but 256 would
        // become 0.
        const auto b = static_cast<std::uint8_t>(n);
        sink = sink + table->id_lo(n) + table->id_hi(n) + table->word_92(n) + table->word_at(n, 54) +
               table->name_text_id(n) + table->word_3c(n) + table->word_5c(n) + table->word_68(n) +
               table->flag_68_3(n) + table->lacks_flag_6d_3(n) + table->flag_6e_2(n) + table->word_70(n) +
               table->word_80(n) + table->byte_84(b) + table->ammo_type(n) + table->clip_size(n) +
               table->word_b0(n) + table->word_b8(n) + table->word_c0(n) + table->word_c4(n) + table->word_c8(n) +
               table->model_id(n) + table->ammo_text_id(n) + table->light(b).has_value() +
               table->effect(b).has_value();
        (void)table->fire_real(static_cast<std::uint16_t>(n));
        (void)table->real_88(n);
        (void)table->real_8c(n);
    }
    // The patches change the table, so they come after the accessors have read it as loaded; the
    // multiplayer patch then works on the result of the level patch.
    table->patch_for_level(0x07000002);
    table->patch_for_multiplayer();
    return 0;
}
