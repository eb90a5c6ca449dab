// Builders for the calm guards' tests: animation tables in which a chosen set
// of animation states is available, cover points, AI points, guard type rows,
// weapon rows with burst fields, and a level that owns them all.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "formats/exe/drone.hpp"
#include "formats/exe/weapon.hpp"
#include "game/ai/cover.hpp"
#include "game/tick/tick.hpp"
#include "support/game/ai/guard_kit.hpp"

namespace gw::test {

// Animation state s plays animation 0x100 + s; only the listed states are available.
DroneAnimTables anim_tables_with(std::initializer_list<std::uint16_t> states);

ai::CoverPoint cover_at(Vec3 pos, std::uint32_t flags, std::vector<std::uint8_t> node_class, std::uint64_t area = 0);
ai::AiPoint ai_point_at(Vec3 pos, std::uint32_t kind, float radius, float heading = 0.0f);

// Rows by guard type: (type, default state); the rest have none.
std::vector<ai::DroneTypeRow> type_rows(std::initializer_list<std::pair<std::uint8_t, std::uint16_t>> rows);

// A weapon table of `count` rows, all zero but the burst fields set below.
WeaponTable burst_weapons(std::size_t count);
void set_burst(WeaponTable& table, std::size_t weapon, std::uint16_t length, std::int16_t pause);

// Every table the calm guards read, wired into tick references.
struct CalmLevel {
    ai::NavGraph nav;
    FakeNav fake;
    DroneTypes types = plain_property_types();
    DroneAnimTables tables;
    std::vector<ai::CoverPoint> cover;
    std::vector<ai::AiPoint> points;
    std::vector<ai::DroneTypeRow> rows;
    WeaponTable weapons = burst_weapons(20);
    std::vector<ai::SpeechLine> lines;

    void wire(ai::TickRefs& refs);
};

}  // namespace gw::test
