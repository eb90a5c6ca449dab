// What the renderer's per-frame lists are gathered from: the destructibles'
// anchors and companion keys (looked up among the props by placement), the
// guards that carry attachments and the guard table those references are
// looked up in, and the records of the cels.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "game/player/player_state.hpp"

namespace gw::scene {

struct DrawRecord;
struct GuardDrawEntry;
struct PaletteLayout;
struct Scene;
struct SceneInstance;

// The camera source of a scene whose drawn camera is the player's eyes.
inline constexpr std::uint8_t CAMERA_FROM_PLAYER = 2;

// Whether an instance rides on a bone of its owner character: not a free
// object, an effect, projectile or particle slot, or a script object's part.
bool carried_on_bone(const SceneInstance& instance);

// The palette rows that follow the drawn camera between ticks while the
// player's own first-person view is drawn: the held weapon's character rows,
// its root and every bone, then the rows of the instances on its bones. None
// while another camera (a monitor, a loose item, a ledge), a guided action
// or a sidle holds the view, or without a simulation.
std::vector<std::uint64_t> view_model_rows(const Scene& scene, const PaletteLayout& layout);

// A destructible's anchor: where its intact mesh's batches are centred, and
// the placement it was made from.
struct DestructibleAnchor {
    Vec3 anchor;
    std::uint64_t placement = 0;
};
// The key words a destructible's companion (its broken mesh) was batched
// under, read as a centre, and the placement it belongs to.
struct CompanionKey {
    std::array<std::uint32_t, 3> key{};
    std::uint64_t placement = 0;
};

// A reference to a guard that carries something drawn: live when its tag is
// 1, its flag word 0, and the guard table holds the guard under the same
// generation.
struct GuardRef {
    std::uint8_t tag = 0;
    std::uint32_t flags = 0;
    std::uint64_t key = 0;
    std::uint32_t generation = 0;
    bool operator==(const GuardRef&) const = default;
};

// A guard as the guard table holds it: its generation, two state words (the
// guard counts while the first is 0 and the second is not) and the value its
// references collect.
struct GuardSlot {
    std::uint32_t generation = 0;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::uint32_t value = 0;
    bool operator==(const GuardSlot&) const = default;
};

// The cel a drawn batch stands in for the visibility walk: a static-world
// batch with a cel inside the graph, drawn at a position a 16-bit node can
// name. One rule for the renderer's nodes and the scene's guard entries.
std::optional<std::uint32_t> draw_node_cel(const DrawRecord& draw, std::size_t draw_index, std::size_t cel_count);

// One guard draw entry per draw: present for a draw with a cel, keyed by that
// cel. A guard's draw key is the cel it stands in, so a guard counts as seen
// exactly when some draw of its cel passed the walk.
std::vector<GuardDrawEntry> guard_draw_entries_of(std::span<const DrawRecord> draws, std::size_t cel_count);

}  // namespace gw::scene
