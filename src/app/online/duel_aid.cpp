/*
 * Places and turns players' bodies as environment switches ask, so that two players can be brought
 * into view of each other. The steps run in a fixed order: slot 1 is placed, everyone is faced,
 * then the extra turns are added, so those turns are relative to the facing. Steps that name a
 * slot find its body through one lookup, because the local player's body is kept apart from the
 * slot records. A missing body or an unreadable number skips its step or list entry.
 */
#include "app/online/duel_aid.hpp"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "core/diag.hpp"
#include "core/float_text.hpp"
#include "core/number_text.hpp"
#include "core/switches.hpp"
#include "core/text.hpp"
#include "game/sim/sim.hpp"
#include "game/world/world.hpp"

namespace gw::app {
namespace {

constexpr std::uint32_t PLACEMENT_TRIES = 16;
// A candidate spot counts only on the ground at slot 0's height.
constexpr float MAX_RISE = 0.2f;
// The height above a body's position its line of sight starts from (a fresh
// body's; bodies keep no value of their own).
constexpr float SIGHT_OFFSET = 0.7f;
constexpr std::uint32_t SLOT_LIMIT = 15;

// Without a match the local player counts as slot 0.
std::uint64_t local_slot_of(const sim::Sim& sim) { return sim.mp ? sim.mp->local_slot : 0; }

// The body of a slot: the local player's for the local slot, else the slot's record.
std::optional<world::Body>* slot_body(sim::Sim& sim, std::uint64_t slot) {
    // Tested before the bounds check, so the local slot resolves even when its number lies outside
    // the slot records. The optional pointed to may still be empty, which callers must check.
    if (slot == local_slot_of(sim)) return &sim.local_slot.body;
    if (slot >= sim.slots.size()) return nullptr;
    return &sim.slots[slot].body;
}

std::optional<float> float_of(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    NumberResult<float> value = parse_f32(*text);
    if (!value) return std::nullopt;
    return *value;
}

// Tries points on a circle around slot 0 with a trial body and keeps the first that passes both
// tests. Slot 1's own body is untouched until then, so a failed search leaves it where it was.
void place_slot_one(sim::Sim& sim, float distance) {
    std::optional<world::Body>* first = slot_body(sim, 0);
    std::optional<world::Body>* second = slot_body(sim, 1);
    if (!first || !*first || !second || !*second || !sim.world) return;
    const Vec3 at = (*first)->position;
    const Vec3 eye{at.x, at.y + SIGHT_OFFSET, at.z};
    for (std::uint32_t i = 0; i < PLACEMENT_TRIES; ++i) {
        // Steps of 22.5 degrees, starting along +z. With distance 4, i = 0 gives z + 4 and i = 4
        // gives x + 4.
        const float angle = static_cast<float>(i) * 2.0f * std::numbers::pi_v<float> / PLACEMENT_TRIES;
        const Vec3 candidate{at.x + std::sin(angle) * distance, at.y, at.z + std::cos(angle) * distance};
        world::Body placed = world::Body::spawn(*sim.world, candidate, 0.0f);
        // Compares the height the body has after spawning: with slot 0 at 1.0, a body at 1.1
        // passes and one at 1.3 does not.
        if (std::fabs(placed.position.y - at.y) > MAX_RISE) continue;
        const Vec3 seen{placed.position.x, placed.position.y + SIGHT_OFFSET, placed.position.z};
        if (sim.world->first_hit(eye, seen)) continue;
        // Copied out first, because the trial body is moved from on the next line while its
        // position is still needed.
        const Vec3 p = placed.position;
        *second = std::move(placed);
        // A match keeps its own presence and position for slot 1, so both are brought in line with
        // the new body.
        if (sim.mp) {
            sim.mp->scores[1].present = 1;
            sim.mp->scores[1].pos = p;
        }
        diag_text(fmt::format("[net] duel aid: slot 1 placed {} from slot 0 at [{}, {}, {}]\n", distance,
                              debug_float(p.x), debug_float(p.y), debug_float(p.z)));
        return;
    }
    diag_text(fmt::format("[net] duel aid: no clear spot {} from slot 0\n", distance));
}

// Every player turns to the nearest other one (horizontally); the first of
// equals stays, and a player with nobody elsewhere keeps its heading.
void face_each_other(sim::Sim& sim) {
    std::vector<world::Body*> players;
    if (sim.local_slot.body) players.push_back(&*sim.local_slot.body);
    for (player::PlayerSlot& slot : sim.slots)
        if (slot.body) players.push_back(&*slot.body);
    std::vector<Vec3> where;
    for (const world::Body* b : players) where.push_back(b->position);
    for (std::size_t i = 0; i < players.size(); ++i) {
        const Vec3 me = where[i];
        std::optional<std::size_t> nearest;
        float best = 0.0f;
        for (std::size_t j = 0; j < players.size(); ++j) {
            const Vec3 other = where[j];
            // Skips the player itself, and anyone at exactly the same point, who offers no
            // direction to turn to.
            if (other.x == me.x && other.y == me.y && other.z == me.z) continue;
            const float dx = other.x - me.x, dz = other.z - me.z;
            const float d2 = dx * dx + dz * dz;
            if (!nearest || d2 < best) {
                nearest = j;
                best = d2;
            }
        }
        // Heading 0 looks along +z and grows towards +x, hence x before z: a player straight along
        // +x gives pi / 2.
        if (nearest) players[i]->heading = std::atan2(where[*nearest].x - me.x, where[*nearest].z - me.z);
    }
}

// Entries are slot:turn or slot:turn:pitch, separated by commas. "1:0.5,2:1.5:0.1" adds 0.5 to
// slot 1's heading, adds 1.5 to slot 2's and sets slot 2's pitch to 0.1. A bad entry is skipped
// and the rest still apply.
void turn_slots(sim::Sim& sim, std::string_view list) {
    TextPieces entries(list, ',');
    while (std::optional<std::string_view> entry = entries.next()) {
        TextPieces parts(*entry, ':');
        const std::optional<NumberResult<std::uint32_t>> slot = next_integer(parts);
        const std::optional<NumberResult<float>> turn = next_float(parts);
        if (!slot || !*slot || !turn || !*turn) continue;
        std::optional<float> pitch;
        // A missing pitch leaves the body's pitch alone, but an unreadable one drops the entry, so
        // its turn is not applied either.
        if (const std::optional<NumberResult<float>> p = next_float(parts)) {
            if (!*p) continue;
            pitch = **p;
        }
        // A fourth piece voids the entry; this is checked before the body is changed.
        if (parts.next()) continue;
        const std::uint64_t n = **slot;
        if (n != local_slot_of(sim) && n > SLOT_LIMIT) continue;
        std::optional<world::Body>* body = slot_body(sim, n);
        if (!body || !*body) continue;
        (*body)->heading += **turn;
        if (pitch) (*body)->pitch = *pitch;
    }
}

}  // namespace

DuelAidSwitches DuelAidSwitches::from_environment() {
    DuelAidSwitches s;
    s.duel = switch_text("GW_MP_DUEL");
    s.face_other = switch_present("GW_MP_FACE_OTHER");
    s.face_turn1 = switch_text("GW_MP_FACE_TURN1");
    s.face_turn = switch_text("GW_MP_FACE_TURN");
    return s;
}

// The result says whether facing was asked for, not whether any player turned.
bool duel_aid(sim::Sim& sim, const DuelAidSwitches& switches) {
    if (const std::optional<float> distance = float_of(switches.duel)) place_slot_one(sim, *distance);
    if (switches.face_other) face_each_other(sim);
    if (const std::optional<float> turn = float_of(switches.face_turn1))
        if (std::optional<world::Body>* body = slot_body(sim, 1); body && *body) (*body)->heading += *turn;
    if (switches.face_turn) turn_slots(sim, *switches.face_turn);
    return switches.face_other;
}

}  // namespace gw::app
