#include "scene/batch_map.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>

#include "core/float_lanes.hpp"
#include "formats/level/records.hpp"
#include "formats/model/ps2gfx.hpp"
#include "scene/scene_codes.hpp"
#include "scene/zone_index.hpp"

namespace gw::scene {

namespace {

constexpr std::uint32_t SPECIAL_ORDER_BIT = 0x80000000;
constexpr std::uint32_t TAG_PASS_SWITCH = 4;  // the placement tag that moves kinds 0 and 1 to pass 0
constexpr std::uint32_t POOL_MODEL_ON_TOP = 0x02000832;
constexpr std::uint32_t MODEL_FLAG_OWN_PASS = 0x1;
constexpr std::uint32_t MODEL_FLAG_ON_TOP = 0x2000;
constexpr std::uint16_t TAG_MODEL_FRAME_NORMALS = 16;
constexpr std::int32_t CEL_SPECIAL_A = -2;
constexpr std::int32_t CEL_SPECIAL_B = -3;

// The graphics registers a strip's material reads, as the packets leave them.
struct RegisterState {
    std::uint64_t alpha = 0x44;
    std::uint64_t test = 0x5001B;
    std::uint64_t zbuf = 0x31000000;

    void apply(const RegWrite& w) {
        switch (w.reg) {
            case gs_reg::ALPHA_1: alpha = w.value; break;
            case gs_reg::TEST_1: test = w.value; break;
            case gs_reg::ZBUF_1: zbuf = w.value; break;
            default: break;
        }
    }
};

std::uint8_t blend_of(std::uint64_t alpha) {
    const std::uint64_t a = alpha & 3, b = (alpha >> 2) & 3, c = (alpha >> 4) & 3;
    if (a == 0 && b == 2 && c == 0) return 1;
    if (a == 0 && b == 2 && c == 1) return 4;
    if (a == 2 && b == 0 && c == 0) return 2;
    if (c == 2 && ((alpha >> 8) & 0xFF) == 0) return 3;
    return 0;
}

std::uint8_t atest_of(std::uint64_t test) {
    const std::uint64_t enabled = test & 1, method = (test >> 1) & 7, ref = (test >> 4) & 0xFF;
    if (enabled == 0 || method <= 1) return 0;
    if (method == 5) return ref == 0 ? 0 : ref == 1 ? 1 : 2;
    if (method == 6) return ref <= 126 ? 1 : 2;
    return 1;  // methods 2, 3, 4 and 7
}

// The larger of two radii; a NaN on either side is passed over.
float larger_radius(float kept, float other) {
    if (std::isnan(kept)) return other;
    return other > kept ? other : kept;
}

std::uint8_t scale_channel(std::uint8_t value, float scale) {
    const float scaled = std::round(static_cast<float>(value) * scale);
    if (!(scaled > 0.0f)) return 0;  // NaN too
    if (scaled >= 255.0f) return 255;
    return static_cast<std::uint8_t>(scaled);
}

std::int8_t normal_byte(float value) {
    if (std::isnan(value)) return 0;
    const float clamped = std::clamp(value, -128.0f, 127.0f);
    return static_cast<std::int8_t>(static_cast<int>(clamped));  // truncates toward zero
}

// The inputs of four vertices' normal bytes: each normal, turned by the
// matrix's 3 x 3 part when `turn` is given, divided by its length and scaled
// by 127, with a bit per vertex whose length is above 1e-6 (a NaN length is
// not). Lanes past `count` hold nothing of use. Each lane takes the scalar
// form's operations in its order, (n.x² + n.y²) + n.z² and the turn's
// (m[0][c] x + m[1][c] y) + m[2][c] z among them, and the packed root and
// division round as the scalar ones do, so every lane is the scalar value;
// four at a time, the vertices share one root and three divisions.
struct FourNormals {
    Lanes x, y, z;
    unsigned long_enough;
};

FourNormals four_normals(const GfxVertex* v, std::size_t count, const Mat4* turn) {
    Lanes nx{}, ny{}, nz{};
    for (std::size_t k = 0; k < count; ++k) {
        nx[k] = v[k].normal[0];
        ny[k] = v[k].normal[1];
        nz[k] = v[k].normal[2];
    }
    if (turn) {
        const Mat4& m = *turn;
        const Lanes rx = (splat(m[0][0]) * nx + splat(m[1][0]) * ny) + splat(m[2][0]) * nz;
        const Lanes ry = (splat(m[0][1]) * nx + splat(m[1][1]) * ny) + splat(m[2][1]) * nz;
        const Lanes rz = (splat(m[0][2]) * nx + splat(m[1][2]) * ny) + splat(m[2][2]) * nz;
        nx = rx;
        ny = ry;
        nz = rz;
    }
    const Lanes length = lane_sqrt((nx * nx + ny * ny) + nz * nz);
    const Lanes scale = splat(127.0f);
    return {nx / length * scale, ny / length * scale, nz / length * scale, lane_bits(length > splat(1e-6f))};
}

bool finite(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// A NaN side of the box (an unset box) takes the point.
void grow(Box3& box, const Vec3& p) {
    const auto low = [](float& edge, float v) { if (!(edge <= v)) edge = v; };
    const auto high = [](float& edge, float v) { if (!(edge >= v)) edge = v; };
    low(box.min.x, p.x);
    low(box.min.y, p.y);
    low(box.min.z, p.z);
    high(box.max.x, p.x);
    high(box.max.y, p.y);
    high(box.max.z, p.z);
}

// One strip's material, worked out before any vertex is cut.
struct StripMaterial {
    std::optional<TextureKey> texture;
    Draw draw;
    std::uint32_t order = 0;
};

// Pass and fog of a mesh, the same for all its strips.
std::pair<std::uint8_t, std::uint8_t> pass_and_fog(std::uint8_t kind, std::span<const PlacementParam> tags,
                                                   bool owned, const LevelEntity& model, std::int32_t room_zone,
                                                   std::int32_t cel) {
    std::uint8_t pass = 0, fog = 0;
    const bool own_pass = (model.flags & MODEL_FLAG_OWN_PASS) != 0;
    switch (kind) {
        case 0:
        case 1: {
            const auto tag = std::ranges::find(tags, TAG_PASS_SWITCH, &PlacementParam::tag);
            const bool switched = tag != tags.end() && tag->value == 1;
            pass = switched ? 0 : 4;
            fog = switched ? 1 : 0;
            break;
        }
        case 2:
            pass = room_zone == -1 && own_pass ? 3 : 1;
            fog = room_zone == -1 && own_pass ? 2 : 1;
            break;
        case 3:
            pass = !owned && own_pass ? 3 : 2;
            fog = !owned && own_pass ? 2 : 1;
            break;
        default: {
            const bool on_top = static_cast<std::uint32_t>(model.id) == POOL_MODEL_ON_TOP &&
                                (model.flags & MODEL_FLAG_ON_TOP) != 0;
            pass = on_top ? 6 : 5;
            fog = 0;
            break;
        }
    }
    if (cel == CEL_SPECIAL_B) {
        pass = 6;
        fog = 0;
    } else if (cel == CEL_SPECIAL_A && kind >= 3) {
        pass = 7;
    }
    return {pass, fog};
}

// Walks the packets' register writes: a write applies from the first strip it
// names, in list order among the writes due at one strip; writes due past a
// packet's last strip apply before the next packet's first. The state runs
// on from packet to packet.
std::vector<StripMaterial> strip_materials(const Ps2Gfx& gfx, std::uint64_t part_index, std::uint64_t texture_count,
                                           std::uint8_t pass, std::uint8_t fog) {
    std::vector<StripMaterial> out;
    RegisterState regs;
    std::vector<const RegWrite*> due;
    for (const GfxPacket& packet : gfx.packets) {
        due.clear();
        for (const RegWrite& w : packet.reg_writes) due.push_back(&w);
        // The reader records writes in strip order; a stable sort keeps list order among equals.
        if (!std::ranges::is_sorted(due, {}, &RegWrite::batch))
            std::ranges::stable_sort(due, {}, &RegWrite::batch);
        std::size_t next = 0;
        for (std::size_t s = 0; s < packet.batches.size(); ++s) {
            while (next < due.size() && due[next]->batch <= s) regs.apply(*due[next++]);
            const GfxBatch& strip = packet.batches[s];
            StripMaterial m;
            m.draw = {.pass = pass,
                      .blend = blend_of(regs.alpha),
                      .zwrite = ((regs.zbuf >> 32) & 1) == 0,
                      .atest = atest_of(regs.test),
                      .fog = fog};
            if (strip.texture_mode == 1 && strip.texture_index < texture_count)
                m.texture = TextureKey{part_index, strip.texture_index};
            out.push_back(m);
        }
        while (next < due.size()) regs.apply(*due[next++]);
    }
    return out;
}

// The indices of one copy of a piece, each moved on by the copy's first
// vertex (wrapping in 32 bits), made as a list's range insert reads them: the
// copy is written once, with no zeroed room to overwrite.
class ShiftedIndices {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::uint32_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::uint32_t*;
    using reference = std::uint32_t;

    ShiftedIndices(const std::uint32_t* at, std::uint32_t shift) : at_(at), shift_(shift) {}
    std::uint32_t operator*() const { return *at_ + shift_; }
    ShiftedIndices& operator++() {
        ++at_;
        return *this;
    }
    ShiftedIndices operator++(int) {
        ShiftedIndices was = *this;
        ++at_;
        return was;
    }
    bool operator==(const ShiftedIndices& other) const { return at_ == other.at_; }

private:
    const std::uint32_t* at_;
    std::uint32_t shift_;
};

// The skin records of one copy of a piece as a range insert reads them: each
// record the piece's, a record naming an instance bound to the copy's
// (present 1, the instance given). The bound record's first 16 bytes are made
// in a register from the piece's and a mask per record, with no branch. The
// insert constructs each element from what the iterator yields: yielding a
// maker rather than a record lets the record be made in its place in the list
// (a record yielded would be made on the stack, then copied).
using Words = std::uint32_t __attribute__((vector_size(16)));
using Rest = std::uint32_t __attribute__((vector_size(32)));  // the other 32 bytes, copied as they are
static_assert(sizeof(SkinRef) == 3 * sizeof(Words) && std::is_trivially_copyable_v<SkinRef>);
static_assert(offsetof(SkinRef, instance_present) == 0 && offsetof(SkinRef, instance) == 4);

class BoundSkin {
public:
    struct Maker {
        const SkinRef* from;
        Words kept;  // the lanes of the first 16 bytes kept from `from`
        Words bound;
        operator SkinRef() const {  // NOLINT(google-explicit-constructor): the insert converts it
            const auto* in = reinterpret_cast<const unsigned char*>(from);
            Words head;
            Rest rest;
            std::memcpy(&head, in, sizeof head);
            std::memcpy(&rest, in + sizeof head, sizeof rest);
            head = (head & kept) | (bound & ~kept);
            SkinRef out;
            auto* made = reinterpret_cast<unsigned char*>(&out);
            std::memcpy(made, &head, sizeof head);
            std::memcpy(made + sizeof head, &rest, sizeof rest);
            return out;
        }
    };
    using iterator_category = std::forward_iterator_tag;
    using value_type = SkinRef;
    using difference_type = std::ptrdiff_t;
    using pointer = const SkinRef*;
    using reference = Maker;

    BoundSkin(const SkinRef* at, const Words* kept, Words bound) : at_(at), kept_(kept), bound_(bound) {}
    Maker operator*() const { return {at_, *kept_, bound_}; }
    BoundSkin& operator++() {
        ++at_;
        ++kept_;
        return *this;
    }
    BoundSkin operator++(int) {
        BoundSkin was = *this;
        ++*this;
        return was;
    }
    bool operator==(const BoundSkin& other) const { return at_ == other.at_; }

private:
    const SkinRef* at_;
    const Words* kept_;
    Words bound_;
};

// The lists of `copies` copies of `piece`, appended to `target`'s, which has
// room for them. One list at a time, all its copies in a row: each list is
// one run of stores, and each element is written once.
[[gnu::always_inline]] inline void append_copies_inline(Batch& target, const Batch& piece,
                                                        std::uint32_t first_instance, std::uint64_t copies) {
    const std::size_t nv = piece.vertices.size(), ni = piece.indices.size(), ns = piece.skin.size();
    const std::size_t first_vertex = target.vertices.size();
    if (copies > 1 && nv != 0 && copies <= (target.vertices.capacity() - first_vertex) / nv) {
        // A vertex is plain bytes, but the list's own copy goes one vertex at
        // a time (its members have initialisers); clearing the room and
        // copying the copies made so far over it again, doubling them, takes
        // a few long runs of wide stores instead.
        static_assert(std::is_trivially_copyable_v<BatchVertex>);
        target.vertices.resize(first_vertex + static_cast<std::size_t>(copies) * nv);
        auto* const at = reinterpret_cast<unsigned char*>(target.vertices.data() + first_vertex);
        const std::size_t each = nv * sizeof(BatchVertex);
        std::memcpy(at, piece.vertices.data(), each);
        for (std::uint64_t made = 1; made < copies;) {
            const std::uint64_t more = std::min(made, copies - made);
            std::memcpy(at + made * each, at, static_cast<std::size_t>(more) * each);
            made += more;
        }
    } else {
        for (std::uint64_t c = 0; c < copies; ++c)
            target.vertices.insert(target.vertices.end(), piece.vertices.begin(), piece.vertices.end());
    }
    const std::uint32_t* const indices = piece.indices.data();
    for (std::uint64_t c = 0; c < copies; ++c) {
        const auto shift = static_cast<std::uint32_t>(first_vertex + c * nv);
        target.indices.insert(target.indices.end(), ShiftedIndices(indices, shift),
                              ShiftedIndices(indices + ni, shift));
    }
    if (ns != 0) {
        std::vector<Words> kept(ns, Words{~0u, ~0u, ~0u, ~0u});
        for (std::size_t i = 0; i < ns; ++i)
            if (piece.skin[i].instance_present != 0) kept[i] = Words{0, 0, ~0u, ~0u};
        const SkinRef* const records = piece.skin.data();
        for (std::uint64_t c = 0; c < copies; ++c) {
            const Words bound{1, static_cast<std::uint32_t>(first_instance + c), 0, 0};
            target.skin.insert(target.skin.end(), BoundSkin(records, kept.data(), bound),
                               BoundSkin(records + ns, kept.data() + ns, bound));
        }
    }
}

void append_copies_narrow(Batch& target, const Batch& piece, std::uint32_t first_instance, std::uint64_t copies) {
    append_copies_inline(target, piece, first_instance, copies);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same for a processor with 32-byte stores: the copies are bytes already
// made, so any instruction set writes the same ones, here with two stores a
// skin record where 16-byte stores take three, and half the stores an index.
[[gnu::target("avx2")]] void append_copies_wide(Batch& target, const Batch& piece, std::uint32_t first_instance,
                                                std::uint64_t copies) {
    append_copies_inline(target, piece, first_instance, copies);
}
#endif

void append_copies(Batch& target, const Batch& piece, std::uint32_t first_instance, std::uint64_t copies) {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) return append_copies_wide(target, piece, first_instance, copies);
#endif
    append_copies_narrow(target, piece, first_instance, copies);
}

}  // namespace

std::strong_ordering BatchKey::operator<=>(const BatchKey& other) const {
    if (const auto c = kind <=> other.kind; c != 0) return c;
    if (const auto c = anchor <=> other.anchor; c != 0) return c;
    if (const auto c = order <=> other.order; c != 0) return c;
    if (const auto c = static_cast<std::uint32_t>(room_zone) <=> static_cast<std::uint32_t>(other.room_zone); c != 0)
        return c;
    if (const auto c = texture <=> other.texture; c != 0) return c;  // absent first
    if (const auto c = draw <=> other.draw; c != 0) return c;
    return model_flags <=> other.model_flags;
}

void BatchMap::add_mesh(std::span<const LevelPart> parts, const MeshRef& mesh, std::uint8_t kind,
                        const AddMeshOptions& options) {
    const LevelPart& part = parts[mesh.part];
    const LevelEntity& model = part.entities[mesh.mesh];

    Mat4 m = mesh.transform;
    if (kind == 0) m[3] = {0.0f, 0.0f, 0.0f, 1.0f};

    const bool owned = options.owner.has_value();
    const auto [pass, fog] = pass_and_fog(kind, mesh.tags, owned, model, options.room_zone, options.cel);

    Vec3 anchor = transform_point(m, model.bounds_centre);
    if (kind == 2 && options.anchor_override) {
        const auto& w = *options.anchor_override;
        anchor = {std::bit_cast<float>(w[0]), std::bit_cast<float>(w[1]), std::bit_cast<float>(w[2])};
    }
    std::array<std::uint32_t, 3> words{};
    if (options.anchor_override) words = *options.anchor_override;
    else if (kind == 2)
        words = {std::bit_cast<std::uint32_t>(anchor.x), std::bit_cast<std::uint32_t>(anchor.y),
                 std::bit_cast<std::uint32_t>(anchor.z)};
    else if (kind == 3 && owned) words = {options.owner->owner, 0, OWNER_TAG};

    // The matrix is column-major: row i of its 3 x 3 part is m[0..2][i].
    float largest_norm = 0.0f;
    for (std::size_t i = 0; i < 3; ++i) {
        const float norm = std::sqrt((m[0][i] * m[0][i] + m[1][i] * m[1][i]) + m[2][i] * m[2][i]);
        if (norm > largest_norm) largest_norm = norm;  // a NaN norm is passed over
    }
    const float scaled_radius = model.bounds_radius * largest_norm;

    std::optional<std::uint16_t> anchor_zone;
    if (kind == 2) {
        if (const auto zone = options.zone_index ? options.zone_index->smallest_zone(anchor)
                                                 : world::smallest_zone(options.zones, anchor))
            anchor_zone = static_cast<std::uint16_t>(*zone);
    }

    std::vector<StripMaterial> materials =
        strip_materials(model.graphics, mesh.part, part.textures.textures.size(), pass, fog);
    const std::uint32_t special_bit = options.cel == CEL_SPECIAL_A ? SPECIAL_ORDER_BIT : 0;
    const auto flags16 = static_cast<std::uint16_t>(model.flags & 0xFFFF);
    if (kind == 3) {
        // The mesh's distinct materials in order of first use; each joins an
        // equal material among the owner's existing batches when there is one.
        std::vector<std::size_t> first_use;
        for (StripMaterial& sm : materials) {
            const auto same = std::ranges::find_if(first_use, [&](std::size_t k) {
                return materials[k].texture == sm.texture && materials[k].draw == sm.draw;
            });
            if (same != first_use.end()) {
                sm.order = materials[*same].order;
                continue;
            }
            std::uint32_t order = static_cast<std::uint32_t>(first_use.size()) | special_bit;
            const BatchKey probe{.kind = 3, .anchor = words, .order = 0, .room_zone = 0, .texture = std::nullopt,
                                 .draw = {}, .model_flags = 0};
            for (auto it = batches_.lower_bound(probe);
                 it != batches_.end() && it->first.kind == 3 && it->first.anchor == words; ++it) {
                const BatchKey& k = it->first;
                if ((k.order & SPECIAL_ORDER_BIT) == special_bit && k.room_zone == options.room_zone &&
                    k.texture == sm.texture && k.draw == sm.draw && k.model_flags == flags16) {
                    order = k.order;
                    break;
                }
            }
            sm.order = order;
            first_use.push_back(static_cast<std::size_t>(&sm - materials.data()));
        }
    } else if (kind != 2) {
        for (StripMaterial& sm : materials) sm.order = special_bit;
    }

    const std::optional<std::uint16_t> object = options.objects[0]   ? options.objects[0]
                                                : options.objects[1] ? options.objects[1]
                                                                     : options.objects[2];
    const std::size_t object_slot = options.objects[0] ? 0 : options.objects[1] ? 1 : 2;
    const bool skinned = owned || object.has_value();
    const bool rotate_normals = !owned && !object.has_value();
    const Vec3 scale = options.colour_scale;
    const bool scale_colour = !(scale.x == 1.0f && scale.y == 1.0f && scale.z == 1.0f);
    const std::uint8_t model_frame_mode = owned && !options.owner->instance ? 127 : 64;

    SkinRef skin_template;
    if (owned) {
        skin_template.instance_present = options.owner->instance ? 1 : 0;
        skin_template.instance = options.owner->instance.value_or(0);
        skin_template.owner = options.owner->owner;
    } else if (object) {
        std::uint16_t* slots[3][2] = {{&skin_template.object_a_present, &skin_template.object_a},
                                      {&skin_template.object_b_present, &skin_template.object_b},
                                      {&skin_template.object_c_present, &skin_template.object_c}};
        *slots[object_slot][0] = 1;
        *slots[object_slot][1] = *object;
        skin_template.tag = -1;
    }

    std::size_t strip_number = 0;
    for (std::size_t p = 0; p < model.graphics.packets.size(); ++p) {
        const GfxPacket& packet = model.graphics.packets[p];
        for (std::size_t s = 0; s < packet.batches.size(); ++s, ++strip_number) {
            const GfxBatch& strip = packet.batches[s];
            const StripMaterial& sm = materials[strip_number];
            const std::uint32_t order =
                kind == 2 ? static_cast<std::uint32_t>(p << 16) | static_cast<std::uint32_t>(s) : sm.order;
            const BatchKey key{.kind = kind,
                               .anchor = words,
                               .order = order,
                               .room_zone = options.room_zone,
                               .texture = sm.texture,
                               .draw = sm.draw,
                               .model_flags = flags16};
            Batch& batch = batches_[key];
            batch.anchor_zone = anchor_zone;
            batch.centre = anchor;
            batch.cel = options.cel;

            const std::size_t base = batch.vertices.size();
            const std::size_t n = strip.vertices.size();
            batch.vertices.resize(base + n);
            if (skinned) batch.skin.resize(batch.skin.size() + n, skin_template);
            SkinRef* skin = skinned ? batch.skin.data() + (batch.skin.size() - n) : nullptr;
            const bool frame_normals = strip.tag_word == TAG_MODEL_FRAME_NORMALS;
            float far2 = 0.0f;
            const PointTransform place(m);
            // Model-frame normals stay as they are; the others turn with the
            // mesh unless an owner or object poses them.
            const Mat4* const turn = !frame_normals && rotate_normals ? &m : nullptr;
            FourNormals normals{};
            for (std::size_t i = 0; i < n; ++i) {
                const GfxVertex& in = strip.vertices[i];
                const std::size_t lane = i % 4;
                if (lane == 0) normals = four_normals(&in, std::min<std::size_t>(4, n - i), turn);
                BatchVertex& out = batch.vertices[base + i];
                const Vec3 local{in.position[0], in.position[1], in.position[2]};
                out.position = place(local);
                if (options.bounds && finite(out.position)) grow(*options.bounds, out.position);
                const float dx = out.position.x - anchor.x, dy = out.position.y - anchor.y,
                            dz = out.position.z - anchor.z;
                const float d2 = (dx * dx + dy * dy) + dz * dz;
                if (std::isfinite(d2) && d2 > far2) far2 = d2;

                if (std::isfinite(in.uv[0]) && std::isfinite(in.uv[1])) {
                    out.s = in.uv[0];
                    out.t = in.uv[1];
                } else {
                    out.s = 0.0f;
                    out.t = 0.0f;
                }

                out.colour = in.colour;
                if (scale_colour) {
                    out.colour[0] = scale_channel(in.colour[0], scale.x);
                    out.colour[1] = scale_channel(in.colour[1], scale.y);
                    out.colour[2] = scale_channel(in.colour[2], scale.z);
                }

                if ((normals.long_enough >> lane & 1u) != 0) {
                    out.normal = {normal_byte(normals.x[lane]), normal_byte(normals.y[lane]),
                                  normal_byte(normals.z[lane])};
                    out.normal_mode = frame_normals ? model_frame_mode : 0;
                } else {  // NaN too
                    out.normal = {0, 0, 0};
                    out.normal_mode = 0;
                }

                if (skin) {
                    SkinRef& r = skin[i];
                    r.model_position = local;
                    r.weight = in.weight;
                    r.indices = {in.bone_a, in.bone_b};
                    if (owned) r.tag = static_cast<std::int16_t>(static_cast<std::uint32_t>(in.flag) >> 16);
                }
            }
            batch.radius = larger_radius(larger_radius(batch.radius, scaled_radius), std::sqrt(far2));

            const auto vertex_base = static_cast<std::uint32_t>(base);
            const std::vector<std::array<std::uint16_t, 3>> triangles = strip.triangle_indices();
            const std::size_t at = batch.indices.size();
            batch.indices.resize(at + 3 * triangles.size());
            std::uint32_t* index = batch.indices.data() + at;
            for (const auto& tri : triangles) {
                index[0] = vertex_base + tri[0];
                index[1] = vertex_base + tri[1];
                index[2] = vertex_base + tri[2];
                index += 3;
            }
        }
    }
}

BatchSizes BatchMap::sizes() const {
    BatchSizes out;
    for (const auto& [key, batch] : batches_)
        out.emplace_hint(out.end(), key,
                         std::array<std::uint64_t, 3>{batch.vertices.size(), batch.indices.size(), batch.skin.size()});
    return out;
}

std::vector<std::pair<BatchKey, Batch>> BatchMap::growth_since(const BatchSizes& snapshot) const {
    std::vector<std::pair<BatchKey, Batch>> out;
    auto snap = snapshot.begin();
    for (const auto& [key, batch] : batches_) {
        while (snap != snapshot.end() && snap->first < key) ++snap;
        std::array<std::uint64_t, 3> was{};
        if (snap != snapshot.end() && snap->first == key) was = snap->second;
        const std::uint64_t nv = batch.vertices.size(), ni = batch.indices.size(), ns = batch.skin.size();
        const std::uint64_t from_v = std::min(was[0], nv), from_i = std::min(was[1], ni),
                            from_s = std::min(was[2], ns);
        if (!(nv > was[0] || ni > from_i || ns > was[2])) continue;
        Batch grown;
        grown.vertices.assign(batch.vertices.begin() + static_cast<std::ptrdiff_t>(from_v), batch.vertices.end());
        const auto shift = static_cast<std::uint32_t>(was[0]);
        grown.indices.reserve(ni - from_i);
        for (std::uint64_t i = from_i; i < ni; ++i) grown.indices.push_back(batch.indices[i] - shift);
        grown.skin.assign(batch.skin.begin() + static_cast<std::ptrdiff_t>(from_s), batch.skin.end());
        grown.anchor_zone = batch.anchor_zone;
        grown.centre = batch.centre;
        grown.radius = batch.radius;
        grown.cel = batch.cel;
        out.emplace_back(key, std::move(grown));
    }
    return out;
}

void BatchMap::merge_growth(std::span<const std::pair<BatchKey, Batch>> growth, std::uint32_t instance) {
    repeat_growth(growth, instance, 1);
}

void BatchMap::repeat_growth(std::span<const std::pair<BatchKey, Batch>> growth, std::uint32_t first_instance,
                             std::uint64_t copies) {
    if (copies == 0) return;
    for (const auto& [key, piece] : growth) {
        Batch& target = batches_[key];
        // Room for every copy at once; a count too large to reserve is left to grow.
        const auto reserve = [&](auto& list, std::size_t each) {
            if (each != 0 && copies <= (list.max_size() - list.size()) / each)
                list.reserve(list.size() + each * static_cast<std::size_t>(copies));
        };
        reserve(target.vertices, piece.vertices.size());
        reserve(target.indices, piece.indices.size());
        reserve(target.skin, piece.skin.size());
        append_copies(target, piece, first_instance, copies);
        target.centre = piece.centre;
        target.anchor_zone = piece.anchor_zone;
        target.cel = piece.cel;
        target.radius = larger_radius(target.radius, piece.radius);
    }
}

void build_pool(std::span<const LevelPart> parts, const MeshRef& tmpl, std::uint64_t count, const SlotRule& rule,
                std::span<const world::CelZone> zones, BatchMap& map, std::vector<SceneInstance>& instances) {
    if (count == 0) return;
    const BatchSizes snapshot = map.sizes();
    const std::uint64_t base = instances.size();
    AddMeshOptions options;
    options.owner = SkinOwner{.owner = 0, .instance = static_cast<std::uint32_t>(base)};
    options.zones = zones;
    map.add_mesh(parts, tmpl, 4, options);
    if (count > 1) map.repeat_growth(map.growth_since(snapshot), static_cast<std::uint32_t>(base + 1), count - 1);
    // Each record made by the rule in its place in the list, not made
    // elsewhere and copied in.
    struct Made {
        const SlotRule& rule;
        std::uint64_t k;
        operator SceneInstance() const { return rule(k); }  // NOLINT(google-explicit-constructor)
    };
    instances.reserve(instances.size() + count);
    for (std::uint64_t k = 0; k < count; ++k) instances.emplace_back(Made{rule, k}).transform = IDENTITY;
}

}  // namespace gw::scene
