// Breakables: placed objects that shatter once when a shot or blast reaches
// them. Panes (kind 2) fall apart into glass shards cut from their visible
// triangles, small near the impact and large far from it; every other kind
// throws debris chunks of the struck face's material. Both draw from the
// level's generator in a fixed order, so every later draw of the level
// depends on the same hit in every run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "formats/level/level.hpp"
#include "game/world/geometry.hpp"

namespace gw::objects {

inline constexpr std::uint8_t BREAKABLE_PLACEMENT_KIND = 0x20;
inline constexpr std::uint8_t BREAKABLE_PANE = 2;
inline constexpr std::uint16_t SOUND_GLASS = 46;
inline constexpr std::uint16_t SOUND_BREAK_A = 1522;
inline constexpr std::uint16_t SOUND_BREAK_B = 1523;
inline constexpr std::uint32_t ALERT_LEVEL = 0x07000001;
inline constexpr std::uint8_t ALERT_GUARD_TYPE = 12;
// The most shards one hit makes. Without a bound a huge pane would be cut into
// about area / limit pieces (billions for a triangle a kilometre across).
inline constexpr std::size_t MAX_SHARDS_PER_HIT = 65536;

struct BreakTriangle {
    std::array<Vec3, 3> corners{};
    Vec3 normal;
    std::uint8_t material = 0;
};

struct PieceVertex {
    std::array<float, 4> colour{};  // 0..255
    Vec3 position;
    std::array<float, 2> uv{};
};

struct BreakPiece {
    std::array<PieceVertex, 3> vertices{};
    std::uint32_t texture = 0;
};

struct ShardVertex {
    std::array<float, 4> colour{};
    std::array<float, 2> uv{};
    Vec3 position;  // relative to the shard's centre
};

struct BreakShard {
    std::array<ShardVertex, 3> vertices{};
    Vec3 centre;
    Vec3 rotation;
    Vec3 velocity;       // per tick
    Vec3 spin;           // per tick
    float life = 0.0f;   // seconds
    float delay = 0.0f;  // seconds before it moves
    std::uint32_t texture = 0;
};

struct BreakDebris {
    std::uint32_t stamp = 0;
    std::uint16_t slot = 0xFFFF;
    std::uint32_t model = 0;
    Vec3 position;
    Vec3 rotation;
    Vec3 velocity;
    Vec3 spin;
    std::uint32_t life = 0;  // ticks
    float scale = 0.0f;
    std::uint8_t alpha = 255;
};

struct Breakable {
    std::optional<std::uint64_t> link;
    std::vector<BreakTriangle> triangles;  // own frame
    std::vector<BreakPiece> pieces;        // kind 2 only
    std::uint64_t placement = 0;
    Mat4 transform{};
    Vec3 box_min, box_max;
    float health = 0.0f;
    std::uint32_t object_id = 0;
    std::uint32_t broken_frame = 0xFFFFFFFF;
    std::uint16_t immune_mask = 0;
    std::uint8_t entity_flagged = 0;
    std::uint8_t broken = 0;
    std::uint8_t kind = 0;

    Vec3 position() const { return {transform[3][0], transform[3][1], transform[3][2]}; }
};

struct BreakHit {
    std::optional<std::uint64_t> link;
    std::uint64_t placement = 0;
    Vec3 centre;
    std::uint16_t sound = 0;
    std::uint8_t kind = 0;
    bool operator==(const BreakHit&) const = default;
};

// What a hit reads of one guard.
struct BreakGuard {
    std::uint8_t active = 0;  // 1 = active
    std::uint8_t type = 0;
    float hit_points = 0.0f;
};

struct GuardMessage {
    std::uint64_t guard = 0;
    std::uint32_t kind = 0;
    bool operator==(const GuardMessage&) const = default;
};

// The guards' side of a hit; the forwarder used by the scene passes none.
struct BreakGuardContext {
    std::span<const BreakGuard> guards;
    std::uint32_t level_id = 0;
    std::uint8_t mode = 0;
    std::vector<GuardMessage>* messages = nullptr;
};

struct Breakables {
    // Made, copied, moved and destroyed out of line: the record is large, and a
    // file that did any of these inline compiled the code of all its members
    // again. Every member has an initialiser of its own, so the constructor
    // leaves nothing unset that a value-initialisation would have zeroed.
    Breakables();
    Breakables(const Breakables&);
    Breakables& operator=(const Breakables&);
    Breakables(Breakables&&) noexcept;
    Breakables& operator=(Breakables&&) noexcept;
    ~Breakables();

    std::vector<Breakable> items;
    std::vector<BreakShard> shards;
    std::vector<BreakDebris> debris;
    std::uint32_t frame = 0;

    static Breakables build(const Level& level);

    // Breaks item `index` (inside `items`). Nothing when it was broken already,
    // or when it has no triangles (it stays broken then). Without a context the
    // mode is 2: no guard is alerted.
    std::optional<BreakHit> hit(std::size_t index, const Vec3& start, const Vec3& end, Rng& rng,
                                const std::optional<BreakGuardContext>& guards);

    // Appends the shards of one pane triangle, at most `limit` of them, and
    // returns how many it made. Once the limit is reached the cutting stops
    // without drawing again; a triangle whose squared edges or distance are
    // not finite makes nothing.
    static std::size_t hit_children(std::vector<BreakShard>& shards, const BreakPiece& piece, const Vec3& position,
                                    const Vec3& hit_point, const Vec3& normal, Rng& rng,
                                    std::size_t limit = MAX_SHARDS_PER_HIT);

    // One tick of the falling shards and debris chunks; spent ones leave.
    void step_pieces();

    // Keeps the breakable linked to `key` in step with a moving shape: its box
    // becomes the bounds of `triangles` placed by `matrix`. The first call for
    // a key makes the record from `params` (state, health, immunity mask).
    void attach_shape(std::uint64_t key, std::span<const std::uint32_t> params,
                      std::span<const world::Triangle> triangles, const Mat4& matrix);
};

// A guard walking from `from` to `to` (swept with radius `radius`) wears down
// the standing panes it passes, on level 0x7000001 only; a pane worn below
// zero health breaks. Answers the hits of the panes that broke, in order.
std::vector<BreakHit> guards_crush_breakables(Breakables& breakables, const Vec3& from, const Vec3& to, bool on_level_1,
                                              bool excluded, float radius, Rng& rng,
                                              const std::optional<BreakGuardContext>& guards = std::nullopt);

// Whether the segment from `from` to `to` meets the box, bounds included
// (slab by slab; a segment parallel to a slab must start inside it).
bool segment_meets_box(const Vec3& from, const Vec3& to, const Vec3& lo, const Vec3& hi);

// One chunk per triangle for the material classes that make debris, nothing
// (and no draw) for the others.
void spawn_material_debris(std::vector<BreakDebris>& debris, std::span<const BreakTriangle> triangles,
                           const Vec3& position, std::uint8_t material_class, Rng& rng);

// The collision triangles of a mesh as its raw lists hold them: leaves in node
// order, one triangle per index record, values past the end of a list read as
// 0 and no corner reordered.
std::vector<BreakTriangle> packet_triangles(const CollisionData& mesh);

// The render triangles of the graphics, strip by strip, restart marks skipped.
std::vector<BreakPiece> render_pieces(const Ps2Gfx& graphics);

}  // namespace gw::objects
