/*
 * Answers the player's use point each frame and the use presses on script characters, use objects
 * and monitors. The frame pass works in a fixed order: doors, the stored request for the triggers,
 * use objects, lock panels, then monitors. The lock panels share one keypad, so at most one lock
 * answers per frame. Panel state lives in the board and keypad of the drones structure, and
 * carries over from frame to frame.
 */
#include "game/tick/player_interactions.hpp"

#include "game/ai/senses/noise.hpp"
#include "game/objects/monitors.hpp"
#include "game/objects/path_objects.hpp"
#include "game/tick/tick.hpp"
#include "game/world/world.hpp"

namespace gw::ai {
namespace {

constexpr std::uint32_t PANEL_HINT_TIME = 180;
constexpr std::uint8_t HIDDEN_DIGIT = '*';

bool pick_in_reach(const world::World& world, const objects::UsePick& pick, Vec3 q) {
    return objects::object_in_reach(world, q, pick.centre, pick.radius, pick.transform, pick.model_id);
}

// The monitors whose pick `q` reaches switch to their next camera; true when one did.
bool use_monitors(Drones& d, const world::World& world, Vec3 q) {
    const std::span<const objects::UsePick> picks = d.use_picks.monitor_picks;
    const std::span<const objects::PathRotator> cameras = d.path_rotators.rotators;
    bool used = false;
    // Picks and monitors are matched by index, so the walk ends with the shorter list. It does not
    // stop at the first success: every monitor within reach is switched.
    for (std::size_t j = 0; j < picks.size() && j < d.monitors.list.size(); ++j)
        if (pick_in_reach(world, picks[j], q) && d.monitors.use_monitor(j, cameras)) used = true;
    return used;
}

// The monitors `q` reaches show their camera: one still off switches to its
// first, one already showing keeps the camera it shows (the use key steps it on).
void show_monitors(Drones& d, const world::World& world, Vec3 q) {
    const std::span<const objects::UsePick> picks = d.use_picks.monitor_picks;
    const std::span<const objects::PathRotator> cameras = d.path_rotators.rotators;
    for (std::size_t j = 0; j < picks.size() && j < d.monitors.list.size(); ++j)
        if (d.monitors.list[j].state == objects::Monitors::IDLE && pick_in_reach(world, picks[j], q))
            (void)d.monitors.use_monitor(j, cameras);
}

}  // namespace

void raise_channel(Drones& d, std::uint8_t channel) { d.channels.set(channel, 1, d.frame); }

void player_interactions(Drones& d, const InteractionContext& ctx, Vec3 eye, Vec3 offset, std::uint32_t frame,
                         Vec3 player, std::optional<std::vector<std::uint8_t>> trigger_mask) {
    PanelBoard& board = d.panel_board;
    // The point being reached for, used by the panel and monitor tests. The doors and use objects
    // get the eye and offset separately.
    const Vec3 q{eye.x + offset.x, eye.y + offset.y, eye.z + offset.z};

    const auto doors = d.doors.actor_pass(eye, offset, d.channels, frame, ctx.door_picks, ctx.world);
    for (const objects::DoorSound& s : doors.first) play_noise(d.sound_events, ctx.sounds, d.noises, s.id, s.position);

    // The request is only stored here. The mask is moved into it, so it must not be read
    // afterwards.
    d.pending_use = UseRequest{eye, offset, std::move(trigger_mask)};

    d.use_objects.use_step(d.nis_scripts.actors, d.channels, eye, offset, frame, ctx.world.model_triangles, eye);

    const std::span<const objects::UsePick> panel_picks = d.use_picks.watcher_picks;
    for (std::size_t i = 0; i < d.locks.locks.size(); ++i) {
        objects::Lock& lock = d.locks.locks[i];
        // The board grows as locks are visited, and the reference below is taken after the resize
        // because growing can move the entries.
        if (board.uses.size() <= i) board.uses.resize(i + 1);
        PanelUse& use = board.uses[i];
        if (use.used != 0 || use.disabled != 0) continue;
        // The keypad already open on this lock is left alone. Without this the pass would reset it
        // on each frame the player stays near and wipe the digits entered so far.
        if (i == d.locks.pad.keypad && d.locks.pad.open()) continue;
        if (i >= panel_picks.size()) continue;
        const objects::UsePick& pick = panel_picks[i];
        if (!pick_in_reach(ctx.world, pick, q)) continue;
        const Vec3 to_player{player.x - pick.transform[3][0], player.y - pick.transform[3][1],
                             player.z - pick.transform[3][2]};
        // The player must stand on the side the lock faces; exactly sideways gives zero and
        // passes. Written as a negated comparison, it also rejects a result that is not a number.
        if (!((lock.facing.x * to_player.x + lock.facing.y * to_player.y) + lock.facing.z * to_player.z >= 0.0f))
            continue;
        // A code already known opens the lock at once with no keypad. The size test comes first
        // because the key is used as an index.
        if (lock.key < board.code_known.size() && board.code_known[lock.key] != 0) {
            use.used = 1;
            lock.unlocked = true;
            d.sound_events.play_at(lock.pair & 0xFFFF, lock.centre);
        } else if (use.no_text == 0) {
            // The remainder keeps the index inside the text table, so keys past its end share
            // entries with lower ones.
            const PanelText& text = board.texts[lock.key % PANEL_TEXT_COUNT];
            if (text.show_hint)
                d.hud_messages.push_back(
                    {static_cast<std::uint32_t>(text.text_id), static_cast<float>(PANEL_HINT_TIME)});
            use.dirty = 0;
            // The lock's ten-key pad opens on it, not yet primed.
            objects::KeypadLock& pad = d.locks.pad;
            pad.keypad = i;
            pad.text_id = text.text_id;
            pad.digits.fill(HIDDEN_DIGIT);
            pad.code_length = 4;
            pad.count = 0;
            pad.entry_active = 1;
            pad.hint = text.show_hint ? 1 : 0;
            pad.shown = 1;
            pad.state = 0;
        }
        // The first lock that passes the reach and facing tests ends the search, even when it has
        // no text and opens nothing.
        break;
    }

    show_monitors(d, ctx.world, q);
}

bool slot_use_action(Drones& d, const world::World& world, Vec3 eye, Vec3 view, std::uint32_t frame) {
    return d.use_objects.use_step(d.nis_scripts.actors, d.channels, eye, view, frame, world.model_triangles, eye);
}

bool drone_use_target(Drones& d, const world::World& world, Vec3 eye, Vec3 view, std::uint32_t frame, Vec3 reference,
                      const std::vector<bool>& matches) {
    // The characters the use ray did not meet are passed by for this press only.
    std::vector<objects::CharacterInstance>& actors = d.nis_scripts.actors;
    // Holds the index and the complete flags of each character passed by, so that one which was
    // not usable before does not become usable when they are put back.
    std::vector<std::pair<std::size_t, std::uint32_t>> hidden;
    for (std::size_t i = 0; i < actors.size() && i < matches.size(); ++i) {
        if (matches[i]) continue;
        hidden.emplace_back(i, actors[i].use_flags);
        actors[i].use_flags &= ~objects::CharacterInstance::USABLE;
    }
    bool used = slot_use_action(d, world, eye, view, frame);
    // Must follow the use step directly: until it runs, the characters passed by cannot be used by
    // anyone.
    for (const auto& [i, flags] : hidden) actors[i].use_flags = flags;

    // Called whatever the use step returned, so one press can serve a character and a monitor
    // together.
    if (use_monitors(d, world, reference)) used = true;
    return used;
}

}  // namespace gw::ai
