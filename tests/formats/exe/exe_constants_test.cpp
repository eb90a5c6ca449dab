// The readers' constants against the numbers and names the formats fix, written
// out here as literals. The builders write the same literals, so a reader whose
// constant is wrong fails here and in its own tests alike, instead of reading
// back what a builder wrote with the same mistake.
#include <cstdint>
#include <string_view>

#include <gtest/gtest.h>

#include "formats/exe/drone.hpp"
#include "formats/exe/ee.hpp"
#include "formats/exe/elf.hpp"
#include "formats/exe/exe_tables.hpp"
#include "formats/exe/mpanim.hpp"
#include "formats/exe/sfx.hpp"
#include "formats/exe/weapon.hpp"
#include "support/exe/exe_table_bytes.hpp"

namespace gw {
namespace {

TEST(ExeConstants, MatchTheFormatsNumbers) {
    struct Row {
        const char* name;
        std::uint64_t reader, literal;
    };
    const Row rows[] = {
        // ELF program and section header types.
        {"PT_LOAD", PT_LOAD, 1},
        {"SHT_SYMTAB", SHT_SYMTAB, 2},
        {"SHT_NOBITS", SHT_NOBITS, 8},
        // The interpreter's stack and return address.
        {"stack base", Ee::STACK_BASE, 0x01EF0000},
        {"stack size", Ee::STACK_SIZE, 0x10000},
        {"stack pointer", Ee::STACK_POINTER, 0x01EFFF00},
        {"return sentinel", Ee::RETURN_SENTINEL, 0xFFFFFFF0},
        // Record sizes and fixed places of the tables.
        {"weapon record", WEAPON_RECORD_SIZE, 268},
        {"ammunition record", AMMO_RECORD_SIZE, 12},
        {"weapon initialiser steps", WEAPON_INIT_STEP_LIMIT, 2'000'000},
        {"EffectInfo record", EFFECT_INFO_SIZE, 136},
        {"SFXOutputData record", SFX_OUTPUT_SIZE, 24},
        {"Snd2Lbl record", SND2LBL_SIZE, 8},
        {"guard animation states", DroneAnimTables::STATE_COUNT, 119},
        {"multiplayer animation table", MP_ANIM_TABLE_ADDRESS, 0x002B91B0},
        {"multiplayer animation records", MP_ANIM_RECORD_COUNT, 16},
        {"multiplayer animation record", MP_ANIM_RECORD_SIZE, 40},
        {"multiplayer skins", MP_SKIN_COUNT, 29},
        {"multiplayer skin", MP_SKIN_SIZE, 16},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.reader, row.literal);
    }
}

// The tuning values are looked up by these names, in this order (the order of
// the fields as well).
TEST(ExeConstants, TuningSymbolNamesAreTheGamesInItsOrder) {
    ASSERT_EQ(TUNING_FIELDS.size(), test::TUNING_SYMBOL_NAMES.size());
    for (std::size_t i = 0; i < TUNING_FIELDS.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(TUNING_FIELDS[i].name, test::TUNING_SYMBOL_NAMES[i]);
    }
    EXPECT_EQ(test::TUNING_SYMBOL_NAMES.front(), std::string_view("Plr_AimSpeed_X"));
    EXPECT_EQ(test::TUNING_SYMBOL_NAMES.back(), std::string_view("Plr_DMod_UpperLimb"));
}

}  // namespace
}  // namespace gw
