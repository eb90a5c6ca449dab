/*
 * Types a code on a keypad lock by feeding ordinary tick inputs to the scene's step. The lock is
 * looked up first and a body is placed in front of it, then come the idle ticks, the use press and
 * the check that the pad opened. After that each digit reads the pad's cursor afresh, asks the
 * path search for direction bytes and plays them one tick at a time. The simulation inside the
 * scene carries all state between ticks, so the order of the ticks is the whole protocol.
 */
#include "app/draw/keypad_aid.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/draw/bench_frame.hpp"
#include "game/sim/sim.hpp"
#include "game/world/body.hpp"
#include "ui/focus_step.hpp"
#include "ui/key_grid.hpp"
#include "ui/menu_pieces.hpp"

namespace gw::app {
namespace {

// The nearest the pitch toward the lock measures from, so that a lock
// straight above never divides by nothing.
constexpr float MIN_REACH = 0.5f;
constexpr std::uint8_t KEYPAD_PRESS = 1;

// The direction byte sits in the high half of the input word, so left (4) goes in as 0x0400. With
// all defaults this is an idle tick.
void tick(scene::Scene& scene, std::uint8_t direction = 0, std::uint8_t press = 0, std::uint8_t use = 0) {
    sim::TickInput input{};
    input.word = static_cast<std::uint16_t>(direction << 8);
    input.tail[0] = press;
    scene.step(input, use, 0, 0);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> keypad_cursor_path(std::uint64_t from, std::uint64_t to) {
    const std::vector<ui::FocusElement> buttons = ui::scale_button_rects(ui::keypad_key_rects());
    // Both numbers index the fixed arrays below, so they are checked before any use.
    if (from >= buttons.size() || to >= buttons.size()) return std::nullopt;
    // Per button the button it was first reached from and the byte that did it.
    std::array<std::optional<std::pair<std::uint64_t, std::uint8_t>>, ui::KEYPAD_KEY_COUNT> reached{};
    std::array<bool, ui::KEYPAD_KEY_COUNT> seen{};
    std::vector<std::uint64_t> queue{from};
    // Marking the start as seen keeps it from getting a predecessor, which is what ends the walk
    // back.
    seen[from] = true;
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::uint64_t at = queue[head];
        for (std::uint8_t direction = 0; direction < 4; ++direction) {
            const std::optional<std::uint64_t> next = ui::focus_step(buttons, true, 0, at, direction);
            if (!next || *next >= buttons.size() || seen[*next]) continue;
            seen[*next] = true;
            // The loop counts directions 0 to 3 while the input wants one bit each: direction 2 is
            // stored as byte 4.
            reached[*next] = std::pair{at, static_cast<std::uint8_t>(1u << direction)};
            queue.push_back(*next);
        }
    }
    if (!seen[to]) return std::nullopt;
    std::vector<std::uint8_t> path;
    // Walks back from the goal, so the bytes come out last move first and need the reversal. Each
    // seen button except the start has a predecessor, which makes the dereference valid.
    for (std::uint64_t at = to; at != from; at = reached[at]->first) path.push_back(reached[at]->second);
    std::ranges::reverse(path);
    return path;
}

std::expected<void, Error> press_keypad(scene::Scene& scene, std::uint32_t lock, std::string_view digits) {
    if (!scene.sim) return std::unexpected(Error("no such kind-0 lock"));
    sim::Sim& sim = *scene.sim;
    const objects::Lock* target = nullptr;
    std::uint32_t passed = 0;
    for (const objects::Lock& l : sim.drones.locks.locks) {
        if (l.lock_kind != 0) continue;
        // Counts matching locks only: with kinds 0, 2, 0 in the list, lock 1 is the third entry.
        if (passed++ == lock) {
            target = &l;
            break;
        }
    }
    if (target == nullptr) return std::unexpected(Error("no such kind-0 lock"));
    const Vec3 at = target->centre;
    const Vec3 stand{at.x + KEYPAD_STAND_OFF * target->facing.x, at.y + KEYPAD_STAND_OFF * target->facing.y,
                     at.z + KEYPAD_STAND_OFF * target->facing.z};

    if (sim.world) {
        world::Body body = world::Body::spawn(*sim.world, stand, std::atan2(at.x - stand.x, at.z - stand.z));
        // Measured from the position the spawned body has, not from the requested stand.
        const float dx = at.x - body.position.x, dz = at.z - body.position.z;
        const float reach = std::max(std::sqrt(dx * dx + dz * dz), MIN_REACH);
        const float pitch = std::atan((at.y - (body.position.y + BODY_SIGHT_OFFSET)) / reach);
        // The body keeps its pitch as a fraction of a quarter turn, so 45 degrees is stored as
        // 0.5.
        body.pitch = pitch / (std::numbers::pi_v<float> / 2.0f);
        sim.local_slot.body = body;
    }
    for (std::uint32_t t = 0; t < KEYPAD_WALK_TICKS; ++t) tick(scene);
    tick(scene, 0, 0, 1);
    tick(scene);
    if (!scene.sim || !scene.sim->drones.locks.pad.open()) return std::unexpected(Error("the use press armed no keypad"));

    for (const char c : digits) {
        // Digits are checked as they are reached: "12x" enters 1 and 2 before it fails.
        if (c < '0' || c > '9') return std::unexpected(Error("--keypad: digits only"));
        const objects::KeypadLock& pad = scene.sim->drones.locks.pad;
        // The keypad may have closed after an earlier digit: the aid goes on from the first button.
        const std::uint64_t from = pad.open() ? std::min<std::uint64_t>(pad.cursor, ui::KEYPAD_KEY_COUNT - 1) : 0;
        const std::optional<std::vector<std::uint8_t>> path =
            keypad_cursor_path(from, DIGIT_BUTTON[static_cast<std::size_t>(c - '0')]);
        if (!path) return std::unexpected(Error("every digit is reachable"));
        // A path of two moves costs six ticks: move, idle, move, idle, press, idle.
        for (const std::uint8_t direction : *path) {
            tick(scene, direction);
            tick(scene);
        }
        tick(scene, 0, KEYPAD_PRESS);
        tick(scene);
    }
    return {};
}

}  // namespace gw::app
