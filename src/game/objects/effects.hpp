// Effect nodes and flying debris. Nodes are the marks that impacts, script
// events and the scene step leave on surfaces and objects: at most 200 live at
// once, each with a small id the renderer looks up, and a node attached to a
// moving object follows it until the object is gone. Debris pieces fly, fall
// and fade; they share one table of 128 render slots with the breakables'
// chunks and the explosion pieces.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "core/console_math.hpp"
#include "game/objects/breakables.hpp"
#include "game/objects/explosions.hpp"

namespace gw::world {
class World;
}

namespace gw::objects {

inline constexpr std::size_t MAX_EFFECT_NODES = 200;
inline constexpr std::size_t RENDER_SLOTS = 128;
inline constexpr std::uint16_t NO_SLOT = 0xFFFF;
inline constexpr std::uint16_t NO_NODE = 0xFFFF;
// A parent key whose high word is this names a breakable by its low word.
inline constexpr std::uint32_t BREAKABLE_PARENT = 0x400;
// Gravity on a debris piece, per tick squared: the table's value, not 9.8/3600.
inline constexpr float DEBRIS_FALL = float_from_bits(0x3B326751u);  // 0.0027222226

// The attachment argument of a spawn.
struct FreeAttachment {
    std::array<float, 2> values{};
    bool operator==(const FreeAttachment&) const = default;
};
struct ParentAttachment {
    std::uint64_t parent = 0;
    Mat4 parent_transform{};
};
using Attachment = std::variant<FreeAttachment, ParentAttachment>;

// What an attached node keeps: everything in its parent's frame.
struct AttachedNode {
    std::uint64_t parent = 0;
    Vec3 direction;
    std::array<std::array<float, 4>, 3> basis{};  // rows, fourth element 0
    std::array<float, 4> position{};              // fourth element 1.0
    bool operator==(const AttachedNode&) const = default;
};

struct EffectNode {
    std::variant<FreeAttachment, AttachedNode> attachment;
    Mat4 world{};  // rows 0-2 the basis, row 3 the position and 1.0
    Vec3 position;
    Vec3 direction;
    std::uint32_t kind = 0;
    std::uint32_t serial = 0;
    std::uint8_t id = 0;
    bool attached() const { return std::holds_alternative<AttachedNode>(attachment); }
};

struct Debris {
    std::uint32_t stamp = 0;
    std::uint16_t slot = NO_SLOT;
    Vec3 position;
    Vec3 velocity;  // metres per tick
    Vec3 spin;      // per tick
    float scale = 0.0f;
    std::uint32_t model = 0;
    std::uint16_t life = 0;  // ticks left
    std::uint8_t alpha = 255;
};

// Which piece holds a render slot: its list (0 debris, 1 breakable chunks,
// 2 explosion pieces) and its index there.
struct SlotOwner {
    std::uint8_t list = 0;
    std::size_t index = 0;
    bool operator==(const SlotOwner&) const = default;
};
using RenderSlotTable = std::array<std::optional<SlotOwner>, RENDER_SLOTS>;

// The World's transform of a moving object by key, or none.
using ObjectTransforms = std::function<std::optional<Mat4>(std::uint64_t)>;

struct Effects {
    // Oldest first. A deque: once the pool is full every spawn drops the front.
    std::deque<EffectNode> nodes;
    std::vector<Debris> debris;
    std::deque<std::uint8_t> free_ids;                                     // first in, first out
    std::array<std::uint16_t, MAX_EFFECT_NODES> id_index = empty_index();  // id -> list index
    std::uint32_t evictions = 0;
    std::uint32_t next_serial = 0;
    std::uint32_t stamp_counter = 0;
    std::uint16_t ids_handed_out = 0;
    std::uint16_t slot_cursor = 0;

    // Adds a node; once 200 exist the oldest makes room. Never fails.
    void spawn(const Vec3& position, const Vec3& forward, std::uint32_t kind, const Attachment& attachment);

    // Re-poses every attached node on its parent and drops the nodes whose
    // parent is gone. Once a tick, after the World's objects moved.
    void step_nodes(const world::World& world, std::span<const Breakable> breakables);
    void step_nodes(const ObjectTransforms& object_transform, std::span<const Breakable> breakables);

    // One tick of the flying debris: move, fall, fade, and drop the spent.
    void step_debris();

    // Gives each piece still without a slot (own debris, then the breakables'
    // chunks, then the explosion pieces) a free render slot and a stamp,
    // while free slots remain; the rest wait for a later tick.
    void assign_slots(std::span<BreakDebris> chunks, std::span<ExplosionDebris> explosion);

    // Who draws in each render slot.
    static RenderSlotTable slot_table(std::span<const Debris> debris, std::span<const BreakDebris> chunks,
                                std::span<const ExplosionDebris> explosion);
    // The slots (ascending) of the pieces stamped at `stamp` or later.
    static std::vector<std::uint16_t> slots_since(std::span<const Debris> debris, std::span<const BreakDebris> chunks,
                                                  std::span<const ExplosionDebris> explosion, std::uint32_t stamp);

private:
    static constexpr std::array<std::uint16_t, MAX_EFFECT_NODES> empty_index() {
        std::array<std::uint16_t, MAX_EFFECT_NODES> index{};
        index.fill(NO_NODE);
        return index;
    }
    void rebuild_index();
};

}  // namespace gw::objects
