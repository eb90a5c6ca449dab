// The executable's tables for the guards', player and scene tests: weapons,
// tuning values, guard types and animation state machine, texts and sounds.
// Each comes as the in-memory table the game code reads and, through
// `executable()` (and `text_bytes()`), as bytes the formats' readers turn back
// into the same table.
//
//   kit::ExeKit exe;
//   exe.weapons.weapon(7).slot(7).fire_interval(12).clip_size(30).name_text(0x01000004);
//   exe.tuning("Autoaim_Range", 40).text(0x01000004, "Rifle");
//   const WeaponTable table = exe.weapon_table();
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/exe/drone.hpp"
#include "formats/exe/exe_tables.hpp"
#include "formats/exe/sfx.hpp"
#include "formats/exe/weapon.hpp"
#include "formats/text/text_table.hpp"
#include "support/exe/elf_builder.hpp"
#include "support/exe/exe_payloads.hpp"
#include "support/exe/weapon_records.hpp"

namespace gw::test::kit {

class ExeKit {
public:
    // Weapon and ammunition records, set through the builder's named setters.
    WeaponTableBuilder weapons;
    WeaponTable weapon_table() const { return weapons.build(); }

    // One of the 65 tuning values by its symbol name; an unknown name throws.
    ExeKit& tuning(std::string_view name, float value);
    const TuningTable& tuning() const { return tuning_; }

    // Guard type `type`: its word and its initialisation routine's name (none: address 0).
    ExeKit& drone_type(std::size_t type, std::uint32_t word, std::optional<std::string> routine);
    ExeKit& drone_bits(std::vector<std::uint16_t> descs, std::vector<std::uint32_t> masks);
    DroneTypes drone_types() const;

    // The animation state machine: a state's animation set and transitions, and
    // the Drone_AnimInfo and Drone_AnimTables records (the same number of each;
    // added in pairs).
    ExeKit& anim_state(std::size_t state, std::uint16_t anim_set, std::vector<AnimTransition> transitions);
    ExeKit& anim_record(const std::array<std::uint8_t, 24>& info, const std::array<std::uint16_t, 27>& table);
    DroneAnimTables anim_tables() const;

    // The text of an id (bank in the top byte, index below), in ASCII. Indices
    // of a bank below its highest one that no call names hold empty texts.
    ExeKit& text(std::uint32_t id, std::string text);
    std::vector<std::uint8_t> text_bytes() const;
    // The table read from `text_bytes()` (the only way to make one).
    TextTable text_table() const;

    // The sound-output record of sound `number` and the sound of guard event `event`.
    ExeKit& sfx_output(std::size_t number, const SfxOutputFields& fields);
    std::vector<SfxOutput> sfx_outputs() const;
    ExeKit& drone_sfx(std::size_t event, const DroneSfxInfo& info);
    const std::vector<DroneSfxInfo>& drone_sfx() const { return drone_sfx_; }

    // Leaves the guard animation tables out, as a damaged executable does.
    ExeKit& without_anim_tables() {
        anim_tables_ = false;
        return *this;
    }

    // An executable holding every table above under the game's symbol names.
    std::vector<std::uint8_t> executable() const;
    // The same before it is written, for adding further tables.
    ElfBuilder elf() const;

private:
    TuningTable tuning_;
    std::vector<std::pair<std::uint32_t, std::optional<std::string>>> drone_types_;
    std::vector<std::uint16_t> bit_descs_;
    std::vector<std::uint32_t> bit_masks_;
    std::vector<AnimState> states_ = std::vector<AnimState>(DroneAnimTables::STATE_COUNT);
    std::vector<std::array<std::uint8_t, 24>> anim_info_;
    std::vector<std::array<std::uint16_t, 27>> anim_table_records_;
    std::map<std::uint32_t, std::string> texts_;
    std::vector<SfxOutputFields> sfx_outputs_;
    std::vector<DroneSfxInfo> drone_sfx_;
    bool anim_tables_ = true;
};

}  // namespace gw::test::kit
