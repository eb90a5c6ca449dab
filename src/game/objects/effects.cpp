/*
 * Keeps a capped pool of oriented marks and a list of flying pieces. A spawned mark takes a small
 * id; if it has a parent, its pose is stored in the parent's frame, and the node step rebuilds the
 * world pose from that. The index from id to list position is stale as soon as nodes are added or
 * removed, so both paths end by rebuilding it. Render slots are a separate resource: assign_slots
 * writes slot and stamp into the pieces, and the two static queries read them back.
 */
#include "game/objects/effects.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <fmt/core.h>

#include "game/world/world.hpp"

namespace gw::objects {

namespace {

// The fourth element of the row is ignored. The brackets fix the order of the additions, since
// regrouping float sums can change the last bit.
float row_dot(const std::array<float, 4>& row, const Vec3& v) { return (row[0] * v.x + row[1] * v.y) + row[2] * v.z; }

// A row vector of the parent's frame taken to the world: x·a0 + y·a1 + z·a2.
Vec3 to_world(float x, float y, float z, const Mat4& parent) {
    // Undoes row_dot taken against the parent's three rows, provided those rows are orthonormal;
    // with a scaled parent the scale would come in twice. The parent's translation is left out, so
    // a caller that moves a point adds row 3 itself.
    return {(x * parent[0][0] + y * parent[1][0]) + z * parent[2][0],
            (x * parent[0][1] + y * parent[1][1]) + z * parent[2][1],
            (x * parent[0][2] + y * parent[1][2]) + z * parent[2][2]};
}

// A broken invariant: the pool has handed out every id, yet no node holds one.
[[noreturn]] void no_node_to_evict() {
    // abort does not promise to flush open streams, so the message is pushed out first.
    fmt::print(stderr, "an evicted node is free\n");
    std::fflush(stderr);
    std::abort();
}

}  // namespace

// Refills the whole table, because dropping a node shifts the list index of the nodes behind it.
// Ids without a node read NO_NODE.
void Effects::rebuild_index() {
    id_index.fill(NO_NODE);
    for (std::size_t i = 0; i < nodes.size(); ++i) id_index[nodes[i].id] = static_cast<std::uint16_t>(i);
}

// Fresh ids run downwards: the first spawn gets 199, the 200th gets 0. Ids freed before that point
// wait in the queue, which is first read once the fresh ones are used up.
void Effects::spawn(const Vec3& position, const Vec3& forward, std::uint32_t kind, const Attachment& attachment) {
    std::uint8_t id = 0;
    if (ids_handed_out < MAX_EFFECT_NODES) {
        ++ids_handed_out;
        id = static_cast<std::uint8_t>(MAX_EFFECT_NODES - ids_handed_out);
    } else {
        // An empty queue here means that nodes hold all 200 ids, so the oldest one gives up its
        // own. Appending at the back is what keeps the front the oldest.
        if (free_ids.empty()) {
            if (nodes.empty()) no_node_to_evict();
            free_ids.push_back(nodes.front().id);
            nodes.pop_front();
            ++evictions;
        }
        id = free_ids.front();
        free_ids.pop_front();
    }

    EffectNode node;
    node.world = basis_from_forward(forward, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    node.world[3] = {position.x, position.y, position.z, 1.0f};
    // Directions and basis rows are only rotated into the parent's frame, while the position first
    // has the parent's translation taken off. With an unrotated parent at (10, 0, 0), a spawn at
    // (12, 1, 0) is stored as (2, 1, 0, 1).
    if (const auto* parent = std::get_if<ParentAttachment>(&attachment)) {
        const Mat4& p = parent->parent_transform;
        AttachedNode local;
        local.parent = parent->parent;
        local.direction = {row_dot(p[0], forward), row_dot(p[1], forward), row_dot(p[2], forward)};
        for (std::size_t k = 0; k < 3; ++k) {
            const Vec3 r{node.world[k][0], node.world[k][1], node.world[k][2]};
            local.basis[k] = {row_dot(p[0], r), row_dot(p[1], r), row_dot(p[2], r), 0.0f};
        }
        const Vec3 d{position.x - p[3][0], position.y - p[3][1], position.z - p[3][2]};
        local.position = {row_dot(p[0], d), row_dot(p[1], d), row_dot(p[2], d), 1.0f};
        node.attachment = local;
    } else {
        node.attachment = std::get<FreeAttachment>(attachment);
    }
    node.position = position;
    node.direction = forward;
    node.kind = kind;
    // Ids are reused, so the serial is what tells two nodes that held the same id apart.
    node.serial = next_serial++;
    node.id = id;
    nodes.push_back(node);
    rebuild_index();
}

void Effects::step_nodes(const world::World& world, std::span<const Breakable> breakables) {
    step_nodes([&world](std::uint64_t key) { return world.object_transform(key); }, breakables);
}

// Poses are computed afresh from the stored local values, so rounding does not build up from tick
// to tick. Free nodes are skipped and stay where they were spawned.
void Effects::step_nodes(const ObjectTransforms& object_transform, std::span<const Breakable> breakables) {
    std::vector<std::size_t> gone;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        EffectNode& node = nodes[i];
        auto* local = std::get_if<AttachedNode>(&node.attachment);
        if (local == nullptr) continue;
        std::optional<Mat4> parent = object_transform(local->parent);
        // The lookup has first say; the breakables are a fallback for keys with the marked high
        // word. Key 0x400'00000003 means breakables[3], and a broken or out-of-range one counts as
        // a lost parent.
        if (!parent && static_cast<std::uint32_t>(local->parent >> 32) == BREAKABLE_PARENT) {
            const auto index = static_cast<std::uint32_t>(local->parent);
            if (index < breakables.size() && breakables[index].broken == 0) parent = breakables[index].transform;
        }
        if (!parent) {
            // Only noted here, because erasing inside the loop would shift the indices still to be
            // visited.
            gone.push_back(i);
            continue;
        }
        const Mat4& p = *parent;
        for (std::size_t k = 0; k < 3; ++k) {
            const Vec3 row = to_world(local->basis[k][0], local->basis[k][1], local->basis[k][2], p);
            node.world[k] = {row.x, row.y, row.z, 0.0f};
        }
        const Vec3 at = to_world(local->position[0], local->position[1], local->position[2], p);
        node.position = {at.x + p[3][0], at.y + p[3][1], at.z + p[3][2]};
        node.world[3] = {node.position.x, node.position.y, node.position.z, 1.0f};
        node.direction = to_world(local->direction.x, local->direction.y, local->direction.z, p);
    }
    if (gone.empty()) return;
    // Highest index first: the ids queue up in that order.
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
        // Erasing from the back keeps the smaller indices in `gone` valid: with {2, 5}, removing 5
        // leaves 2 in place. The id has to be read before its node goes.
        free_ids.push_back(nodes[*it].id);
        nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(*it));
    }
    rebuild_index();
}

void Effects::step_debris() {
    for (Debris& piece : debris) {
        // The piece moves with the velocity it had before this tick's fall is applied.
        piece.position = {piece.position.x + piece.velocity.x, piece.position.y + piece.velocity.y,
                          piece.position.z + piece.velocity.z};
        piece.velocity.y = piece.velocity.y + flip_sign(DEBRIS_FALL);
        // The tests stop the unsigned counters from wrapping. Life alone decides removal: a piece
        // with 1 tick left moves once more and is dropped below, whatever its alpha.
        if (piece.life > 0) --piece.life;
        if (piece.alpha > 0) --piece.alpha;
    }
    std::erase_if(debris, [](const Debris& piece) { return piece.life == 0; });
}

namespace {

// The three piece lists in their fixed walk order, with their list numbers.
template <class F>
void walk_pieces(std::span<const Debris> debris, std::span<const BreakDebris> chunks,
                 std::span<const ExplosionDebris> explosion, F&& visit) {
    for (std::size_t i = 0; i < debris.size(); ++i) visit(std::uint8_t{0}, i, debris[i].stamp, debris[i].slot);
    for (std::size_t i = 0; i < chunks.size(); ++i) visit(std::uint8_t{1}, i, chunks[i].stamp, chunks[i].slot);
    for (std::size_t i = 0; i < explosion.size(); ++i) visit(std::uint8_t{2}, i, explosion[i].stamp, explosion[i].slot);
}

// `free_count` must equal the number of false entries in `used`, or the search for a free slot may
// not end. The mask wraps the cursor from 127 to 0, which works because the slot count is a power
// of two. Stamps rise in the order pieces are served.
template <class Piece>
void serve(std::span<Piece> pieces, std::array<bool, RENDER_SLOTS>& used, std::size_t& free_count,
           std::uint16_t& cursor, std::uint32_t& stamp) {
    for (Piece& piece : pieces) {
        if (free_count == 0) return;
        if (piece.slot != NO_SLOT) continue;
        while (used[cursor]) cursor = static_cast<std::uint16_t>((cursor + 1) & (RENDER_SLOTS - 1));
        used[cursor] = true;
        piece.stamp = stamp++;
        piece.slot = cursor;
        cursor = static_cast<std::uint16_t>((cursor + 1) & (RENDER_SLOTS - 1));
        --free_count;
    }
}

}  // namespace

// Occupancy is recounted from the pieces on each call, so removing a piece from its list is enough
// to free its slot. The cursor carries over between calls, so the search goes on from the last
// slot given instead of refilling low slots first.
void Effects::assign_slots(std::span<BreakDebris> chunks, std::span<ExplosionDebris> explosion) {
    std::array<bool, RENDER_SLOTS> used{};
    walk_pieces(debris, chunks, explosion, [&used](std::uint8_t, std::size_t, std::uint32_t, std::uint16_t slot) {
        if (slot < RENDER_SLOTS) used[slot] = true;
    });
    std::size_t free_count = static_cast<std::size_t>(std::count(used.begin(), used.end(), false));
    // The cursor is kept below 128 here; a larger stored value starts from its remainder.
    std::uint16_t cursor = static_cast<std::uint16_t>(slot_cursor & (RENDER_SLOTS - 1));
    serve(std::span<Debris>(debris), used, free_count, cursor, stamp_counter);
    serve(chunks, used, free_count, cursor, stamp_counter);
    serve(explosion, used, free_count, cursor, stamp_counter);
    slot_cursor = cursor;
}

RenderSlotTable Effects::slot_table(std::span<const Debris> debris, std::span<const BreakDebris> chunks,
                              std::span<const ExplosionDebris> explosion) {
    RenderSlotTable table{};
    std::vector<SlotOwner> waiting;
    walk_pieces(debris, chunks, explosion,
                [&](std::uint8_t list, std::size_t index, std::uint32_t, std::uint16_t slot) {
                    // The first piece in walk order keeps a contested slot. Later claimants and
                    // pieces without a slot fill the gaps in ascending order: slots 0, 0 and
                    // NO_SLOT come out at 0, 1 and 2. The pieces' own slot fields stay unchanged.
                    if (slot < RENDER_SLOTS && !table[slot]) {
                        table[slot] = SlotOwner{list, index};
                    } else if (waiting.size() < RENDER_SLOTS) {
                        // More than 128 waiting can never all be placed; the rest are left out anyway.
                        waiting.push_back(SlotOwner{list, index});
                    }
                });
    std::size_t next = 0;
    for (auto& slot : table) {
        if (next == waiting.size()) break;
        if (!slot) slot = waiting[next++];
    }
    return table;
}

std::vector<std::uint16_t> Effects::slots_since(std::span<const Debris> debris, std::span<const BreakDebris> chunks,
                                                std::span<const ExplosionDebris> explosion, std::uint32_t stamp) {
    std::vector<std::uint16_t> slots;
    walk_pieces(debris, chunks, explosion,
                [&](std::uint8_t, std::size_t, std::uint32_t piece_stamp, std::uint16_t slot) {
                    // The slot test matters because a waiting piece still has a stamp, 0 by
                    // default, which would pass for `stamp` 0.
                    if (slot < RENDER_SLOTS && piece_stamp >= stamp) slots.push_back(slot);
                });
    // Equal slot numbers are indistinguishable, so any stable order gives the same list.
    std::stable_sort(slots.begin(), slots.end());
    return slots;
}

}  // namespace gw::objects
