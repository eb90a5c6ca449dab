// The batch map: every mesh the scene draws, cut into batches of one
// material each. A key says where the batch's draw falls in the scene's draw
// order (kind first, so the static world precedes the instances); the value
// holds the batch-local vertices, triangle indices and skin records. The
// materials phase drains the map once, in key order, into the scene's shared
// vertex, index, extra and draw lists.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/level.hpp"
#include "game/world/cel_graph.hpp"
#include "scene/scene.hpp"

namespace gw::scene {

class ZoneIndex;

// A texture of the level: its part and its index in that part's textures.
struct TextureKey {
    std::uint64_t part = 0;
    std::uint32_t index = 0;
    auto operator<=>(const TextureKey&) const = default;
};

// The draw state as a key compares it: pass, blend, zwrite, atest, fog
// (the scene's `DrawState` stores the same five bytes with zwrite first).
struct Draw {
    std::uint8_t pass = 0;
    std::uint8_t blend = 0;
    bool zwrite = false;
    std::uint8_t atest = 0;
    std::uint8_t fog = 0;
    auto operator<=>(const Draw&) const = default;
    DrawState stored() const { return {static_cast<std::uint8_t>(zwrite), pass, blend, atest, fog}; }
};

struct BatchKey {
    std::uint8_t kind = 0;                  // 0 to 4; 2 the static world, 3 and up the instances
    std::array<std::uint32_t, 3> anchor{};  // anchor words
    std::uint32_t order = 0;
    std::int32_t room_zone = -1;            // compared unsigned, so -1 sorts last
    std::optional<TextureKey> texture{};    // absent sorts first
    Draw draw{};
    std::uint16_t model_flags = 0;

    std::strong_ordering operator<=>(const BatchKey& other) const;
    bool operator==(const BatchKey&) const = default;
};

using BatchVertex = Vertex;  // 28 bytes, the scene's vertex
using SkinRef = VertexExtra;  // 48 bytes, the scene's vertex extra

struct Batch {
    std::vector<BatchVertex> vertices;
    std::vector<std::uint32_t> indices;  // into `vertices`, three per triangle
    std::vector<SkinRef> skin;
    std::optional<std::uint16_t> anchor_zone;  // kind 2: the smallest zone holding the anchor
    Vec3 centre{};                             // the anchor point of the last mesh added
    float radius = 0;                          // never decreases
    std::int32_t cel = 0;                      // the cel or draw class of the last mesh added
};

// Who a mesh's vertices belong to.
struct SkinOwner {
    std::uint32_t owner = 0;
    std::optional<std::uint32_t> instance{};
};

// One placed mesh as the batch map reads it.
struct MeshRef {
    std::span<const PlacementParam> tags{};
    std::uint64_t part = 0;
    std::uint64_t mesh = 0;  // the model's index in its part
    Mat4 transform = IDENTITY;
};

// Everything of `add_mesh` besides the mesh and its kind.
struct AddMeshOptions {
    std::optional<SkinOwner> owner{};
    Box3* bounds = nullptr;  // grown by every finite vertex position when given
    std::array<std::optional<std::uint16_t>, 3> objects{};  // objects A, B, C; the first present is used
    Vec3 colour_scale{1.0f, 1.0f, 1.0f};
    std::span<const world::CelZone> zones{};  // searched for the anchor zone of kind 2
    const ZoneIndex* zone_index = nullptr;    // when given, `zones` indexed: searched in its place
    std::int32_t room_zone = -1;            // the zone whose room cel the mesh itself is
    std::int32_t cel = -1;                  // the holding cel, -2 / -3 the special classes, -1 none
    std::optional<std::array<std::uint32_t, 3>> anchor_override{};
};

// Per key: (vertices, indices, skin records) at the time of the snapshot.
using BatchSizes = std::map<BatchKey, std::array<std::uint64_t, 3>>;

class BatchMap {
public:
    // Cuts the mesh's strips into the batches of their materials. The part
    // and model indices are valid by contract (the scene build resolved them).
    void add_mesh(std::span<const LevelPart> parts, const MeshRef& mesh, std::uint8_t kind,
                  const AddMeshOptions& options);

    BatchSizes sizes() const;
    // In key order, what each batch gained since `snapshot`, its indices made
    // relative to the gained vertices.
    std::vector<std::pair<BatchKey, Batch>> growth_since(const BatchSizes& snapshot) const;
    // Appends the growth as one more copy, its present skin instances set to `instance`.
    void merge_growth(std::span<const std::pair<BatchKey, Batch>> growth, std::uint32_t instance);
    // The same `copies` times, copy c bound to instance `first_instance + c`
    // (wrapping): the batches are found and grown once for all the copies.
    void repeat_growth(std::span<const std::pair<BatchKey, Batch>> growth, std::uint32_t first_instance,
                       std::uint64_t copies);

    const std::map<BatchKey, Batch>& batches() const { return batches_; }
    // Hands the batches over (the materials phase drains them); the map is empty after.
    std::map<BatchKey, Batch> take() { return std::exchange(batches_, {}); }

private:
    std::map<BatchKey, Batch> batches_;
};

// A pool's slot rule: the instance record of slot k (its transform is set to
// the identity by the pool).
using SlotRule = std::function<SceneInstance(std::uint64_t k)>;

// Cuts the model once into `map` (kind 4, bound to the next instance) and
// repeats its geometry for `count` slots, each bound to its own instance
// record appended to `instances`. `tmpl` gives the copied placement fields
// and the transform the geometry is cut with. A pool of no slots adds
// nothing: geometry bound to a record that is never made would dangle.
void build_pool(std::span<const LevelPart> parts, const MeshRef& tmpl, std::uint64_t count, const SlotRule& rule,
                std::span<const world::CelZone> zones, BatchMap& map, std::vector<SceneInstance>& instances);

}  // namespace gw::scene
