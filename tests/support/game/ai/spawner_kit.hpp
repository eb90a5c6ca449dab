// A spawner's surroundings for its tests and benchmarks: eight candidate
// guards of one group around a player at the origin who looks down +z, their
// templates, a clone budget, the channels and the level's generator. Inline,
// so the support library needs no simulation code.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "core/channels.hpp"
#include "core/rng.hpp"
#include "formats/level/records.hpp"
#include "game/ai/setup/spawners.hpp"
#include "game/objects/drone.hpp"

namespace gw::test {

// Where the eight candidates stand. Seen: within 10 of the player (0, 1, 7)
// or far but in view (2); far and out of view: 3 to 6.
inline constexpr std::array<Vec3, 8> SPAWNER_KIT_SPOTS{
    Vec3{0, 0, 5},  Vec3{0, 0, -5},  Vec3{0, 0, 30},  Vec3{0, 0, -30},
    Vec3{30, 0, 0}, Vec3{-30, 0, 0}, Vec3{25, 0, 20}, Vec3{3, 0, -3},
};
inline constexpr std::array<std::uint64_t, 4> SPAWNER_KIT_HIDDEN{3, 4, 5, 6};

struct SpawnerKit {
    static constexpr std::uint32_t GROUP = 7;
    static constexpr std::uint32_t SKIN = 0x05000011;

    std::vector<objects::Drone> guards;  // the eight candidates, out of play, then one guard of no group
    std::map<std::uint64_t, objects::Drone> templates;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> budget{{SKIN, 4}};
    bool with_budget = true;
    Channels channels;
    Rng rng = Rng::for_level(0);
    std::vector<std::uint8_t> drawn;  // as the control-list pass began; empty: none drawn
    ai::SpawnView view{{0.0f, 0.0f, 0.0f}, {0.0f, 1.6f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    const world::World* world = nullptr;
    std::uint32_t frame = 100;
    std::uint32_t level_id = 0x07000001;

    SpawnerKit() {
        for (const Vec3& at : SPAWNER_KIT_SPOTS) {
            objects::Drone g;
            g.group = GROUP;
            g.pos = at;
            g.health = 100.0f;
            g.character_id = SKIN;
            guards.push_back(g);
        }
        objects::Drone other;
        other.in_play = 1;
        other.health = 100.0f;
        guards.push_back(other);
    }

    static std::vector<std::uint64_t> candidates() { return {0, 1, 2, 3, 4, 5, 6, 7}; }

    // A kind-0xF1 placement with the given (parameter, value) pairs.
    static Placement placement(std::vector<PlacementParam> params) {
        Placement p;
        p.kind_word = 0xF1;
        p.params = std::move(params);
        return p;
    }

    ai::Spawner build(std::vector<PlacementParam> params) const {
        return ai::Spawner::from_placement(40, placement(std::move(params)), candidates(), channels);
    }

    ai::SpawnerContext context() {
        return {channels, frame, level_id, guards, drawn, &templates, view, world, with_budget ? &budget : nullptr,
                rng};
    }

    // What the tick does with a result, as far as the spawner sees it:
    // spawned guards come into play fresh, taken ones leave.
    void apply(const ai::SpawnResult& r) {
        if (r.kind == ai::SpawnResult::Kind::Spawn && r.guard < guards.size()) {
            guards[r.guard].in_play = 1;
            guards[r.guard].dead = 0;
            guards[r.guard].health = 100.0f;
        }
        if (r.kind == ai::SpawnResult::Kind::Remove)
            for (const std::uint64_t i : r.removed)
                if (i < guards.size()) guards[i].in_play = 0;
    }

    ai::SpawnResult step(ai::Spawner& s) {
        ai::SpawnResult r = s.step(context());
        apply(r);
        return r;
    }
};

}  // namespace gw::test
