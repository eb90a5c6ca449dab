// A level for the hit, death and stun code: tuning with factors that show
// which one was taken, weapon rows by offset, item models, a character's
// attachment records and posed bones, and a guard in play.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/rng.hpp"
#include "formats/exe/drone.hpp"
#include "formats/exe/exe_tables.hpp"
#include "formats/exe/weapon.hpp"
#include "game/ai/guard_records.hpp"
#include "game/tick/tick.hpp"
#include "game/objects/drone.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/game/ai/guard_kit.hpp"
#include "support/game/ai/states/fake_brain.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::test {

// Powers of two, so every product is exact and the factor taken shows in the result.
inline TuningTable hit_tuning() {
    TuningTable t;
    t.DroneDamage_Arms = 0.5f;
    t.DroneDamage_Legs = 0.25f;
    t.DroneDamage_Head = 4.0f;
    t.DroneDamage_Torso = 1.0f;
    t.DroneDamage_Easy = 0.125f;
    t.DroneDamage_Normal = 1.0f;
    t.DroneDamage_Hard = 8.0f;
    return t;
}

// Weapon rows: the model word at 0x80, the hand part byte at 0x50, the
// round count at 0x92 and the two ids at 0 and 2.
struct WeaponRow {
    std::uint16_t number = 0;
    std::uint32_t model = 0;
    std::int16_t rounds = 0;
    std::uint16_t id_lo = 0;
    std::uint16_t id_hi = 0;
    std::uint8_t hand = 0;
};
inline WeaponTable weapon_rows(const std::vector<WeaponRow>& rows) {
    WeaponTableBuilder b(120);
    for (const WeaponRow& r : rows) {
        b.weapon(r.number)
            .id_lo(r.id_lo)
            .slot(r.id_hi)
            .u32(0x80, r.model)
            .u8(0x50, r.hand)
            .u16(0x92, static_cast<std::uint16_t>(r.rounds));
    }
    return b.build();
}

// Posed bones that the guard set-up answers for every guard.
class PosedSetup : public ai::GuardSetup {
public:
    std::optional<std::vector<ai::PosedBone>> bones;
    std::optional<std::vector<ai::PosedBone>> pose_bones(const objects::Drone&, const ai::TickRefs&) override {
        return bones;
    }
};

// The animation states the hit, death and stun code asks for.
inline DroneAnimTables hit_anim_tables() {
    return anim_tables(119, {0x0A, 0x20, 0x2B, 0x2C, 0x2D, 0x2E, 0x40, 0x42, 0x44, 0x47, 0x4C, 0x50, 0x51, 0x76});
}

struct HitLevel {
    std::unique_ptr<TickLevel> level;
    TuningTable tuning = hit_tuning();
    DroneTypes types;
    DroneAnimTables anims = hit_anim_tables();
    WeaponTable weapons;
    std::map<std::uint32_t, ai::ItemModel> models;
    ai::AttachmentMap attachments;
    std::vector<ai::SpeechLine> lines;
    PosedSetup setup;
    ai::TickRefs& refs;

    explicit HitLevel(std::uint32_t level_id = 0x7000001, std::uint32_t difficulty = 2)
        : level(empty_level_refs(level_id, difficulty)), types(plain_property_types()), refs(level->refs) {
        for (std::uint32_t i = 0; i < 320; ++i) lines.push_back(speech_line(1000 + i));
        refs.tuning = &tuning;
        refs.drone_types = &types;
        refs.anim_tables = &anims;
        refs.weapons = &weapons;
        refs.item_models = &models;
        refs.attachments = &attachments;
        refs.speech_lines = &lines;
        refs.setup = &setup;
    }
    HitLevel(const HitLevel&) = delete;
    HitLevel& operator=(const HitLevel&) = delete;
};

// A team-1 guard in play at (0, 0, 5) facing +z, 100 health, in `state`.
inline objects::Drone hit_guard(std::uint8_t state = 0x56) {
    objects::Drone g = guard_at({0.0f, 0.0f, 5.0f});
    g.state = state;
    g.voice = 1;
    return g;
}

// A hit of `damage` on `part` by `weapon`, as the bullets leave it.
inline void give_hit(objects::Drone& g, float damage, std::uint16_t part = 10, std::uint16_t weapon = 20) {
    g.last_hit = objects::LastHit{1, {0.0f, 0.0f, 1.0f}, g.pos, damage, part, weapon};
    g.hit_pending = 1;
}

}  // namespace gw::test
