/*
 * Fills in by hand the tables a calm guard reads, with just the fields a test cares about set. The
 * free functions return plain values or edit one row, and CalmLevel owns the results and lends
 * them to a tick through wire. Tables may be filled before or after wiring, because the references
 * point at the members themselves.
 */
#include "support/game/ai/states/calm_kit.hpp"

namespace gw::test {

DroneAnimTables anim_tables_with(std::initializer_list<std::uint16_t> states) {
    AnimTablesBuilder b;
    for (const std::uint16_t s : states) {
        const auto anim = static_cast<std::uint16_t>(0x100 + s);
        b.anim(anim, {.state = s, .kind = 1}, {{0, static_cast<std::uint16_t>(0x100 + s)}});
        b.transition(
            0, {.event = static_cast<std::uint8_t>(s), .variants = 0, .anim_set = anim, .param = 2, .param_flag = 0});
    }
    DroneAnimTables t = b.build();
    // Clear first, then reopen the listed states: in the other order the listed ones would lose
    // their set too. State 0x10 ends with set 0x110; a listed state past the table is skipped.
    for (auto& st : t.states) st.anim_set = 0xFFFF;
    for (const std::uint16_t s : states)
        if (s < t.states.size()) t.states[s].anim_set = static_cast<std::uint16_t>(0x100 + s);
    return t;
}

ai::CoverPoint cover_at(Vec3 pos, std::uint32_t flags, std::vector<std::uint8_t> node_class, std::uint64_t area) {
    ai::CoverPoint p;
    p.nav_links.found = 1;
    p.nav_links.area = area;
    p.nav_links.node_class = std::move(node_class);
    p.sides = flags;
    p.position = pos;
    p.offset_a = 0.5f;
    p.offset_b = 0.4f;
    p.value_a = 0xFFFF;  // no corner animations
    p.value_b = 0xFFFF;
    return p;
}

ai::AiPoint ai_point_at(Vec3 pos, std::uint32_t kind, float radius, float heading) {
    ai::AiPoint a;
    a.kind = static_cast<std::uint16_t>(kind);
    a.value = radius;
    a.position = pos;
    a.heading = heading;
    return a;
}

// The type indexes the 32 rows unchecked, so it must be below 32; of two pairs for one type the
// later wins.
std::vector<ai::DroneTypeRow> type_rows(std::initializer_list<std::pair<std::uint8_t, std::uint16_t>> rows) {
    std::vector<ai::DroneTypeRow> out(32);
    for (const auto& [type, state] : rows) out[type].default_state = state;
    return out;
}

WeaponTable burst_weapons(std::size_t count) {
    WeaponTable t;
    t.weapons.resize(count);
    for (auto& w : t.weapons) w.fill(0);
    return t;
}

// Both fields are stored low byte first. A pause of -2 becomes 0xFFFE, so byte 64 holds 0xFE and
// byte 65 holds 0xFF. A weapon past the table throws from at().
void set_burst(WeaponTable& table, std::size_t weapon, std::uint16_t length, std::int16_t pause) {
    auto& r = table.weapons.at(weapon);
    r[44] = static_cast<std::uint8_t>(length & 0xFF);
    r[45] = static_cast<std::uint8_t>(length >> 8);
    const auto p = static_cast<std::uint16_t>(pause);
    r[64] = static_cast<std::uint8_t>(p & 0xFF);
    r[65] = static_cast<std::uint8_t>(p >> 8);
}

// The level must outlive refs and stay in place, since refs keeps raw addresses.
void CalmLevel::wire(ai::TickRefs& refs) {
    refs.nav = &nav;
    refs.setup = &fake;
    refs.drone_types = &types;
    refs.anim_tables = &tables;
    refs.cover_points = &cover;
    refs.ai_points = &points;
    refs.drone_type_rows = &rows;
    refs.weapons = &weapons;
    refs.speech_lines = &lines;
}

}  // namespace gw::test
