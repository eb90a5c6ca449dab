// The entities that cut-scene scripts bind into a level: actors, animated
// objects, cameras, screen rectangles and point entities, kept in one list whose
// indices stay valid for the life of the level, and the spawn records that the
// guard tick and the player tick take from it.
#pragma once

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "core/console_math.hpp"

namespace gw::script {

inline constexpr Mat4 IDENTITY_MATRIX{
    {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};

// Kind 0.
struct ActorEntity {
    std::uint8_t type = 0;
    std::uint32_t id = 0;
    float extra = 1.0f;  // the key track's value B once placed
    Mat4 matrix = IDENTITY_MATRIX;
    std::uint32_t script_id = 0;
    std::uint8_t stream = 0;
    std::vector<std::uint32_t> part_ids;
    bool operator==(const ActorEntity&) const = default;
};

// Kind 1.
struct AnimEntity {
    std::uint8_t flag = 0;     // written only through the player's deferred flag sets
    std::uint8_t started = 0;  // 1 after its first update
    std::uint32_t value = 0;
    std::uint32_t object_id = 0;
    float frames = 0.0f;
    std::uint32_t script_id = 0;
    std::uint8_t stream = 0;
    Mat4 base_matrix = IDENTITY_MATRIX;  // the player's base matrix when bound
    Mat4 second_matrix = IDENTITY_MATRIX;
    bool operator==(const AnimEntity&) const = default;
};

// Kind 2.
struct CameraEntity {
    float parameter = 1.0f;
    std::uint32_t script_id = 0;
    std::uint8_t stream = 0;
    Mat4 matrix = IDENTITY_MATRIX;
    bool operator==(const CameraEntity&) const = default;
};

// Kind 3.
struct RectEntity {
    std::uint16_t flags = 0;
    std::uint32_t value = 0;
    std::uint32_t script_id = 0;
    std::uint8_t stream = 0;
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    bool operator==(const RectEntity&) const = default;
};

// Kind 4.
struct PointEntity {
    std::uint8_t value = 0;
    std::array<std::uint8_t, 3> colour{0xFF, 2, 3};
    std::uint8_t updated = 0;
    std::uint32_t script_id = 0;
    std::uint8_t stream = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float level = 255.0f;
    bool operator==(const PointEntity&) const = default;
};

// Kind 0xFF: a freed slot. Slots are never removed or reused, because sound
// attachments, triggers and attach events hold entity indices across ticks.
struct FreeEntity {
    bool operator==(const FreeEntity&) const = default;
};

struct ScriptEntity {
    static constexpr std::uint8_t FREE = 0xFF;

    std::variant<ActorEntity, AnimEntity, CameraEntity, RectEntity, PointEntity, FreeEntity> v;

    // The kind byte: 0 to 4, or 0xFF for a free slot.
    std::uint8_t kind() const { return v.index() == 5 ? FREE : static_cast<std::uint8_t>(v.index()); }
    template <class T>
    T* get() {
        return std::get_if<T>(&v);
    }
    template <class T>
    const T* get() const {
        return std::get_if<T>(&v);
    }
    // Marks the slot free; an actor's part list goes with it.
    void free() { v = FreeEntity{}; }
    bool operator==(const ScriptEntity&) const = default;
};

// An actor of type 0xF0 as the guard tick takes it (its world effect requests).
struct EntitySpawnF0 {
    Mat4 matrix{};
    std::uint64_t entity = 0;
    std::uint32_t script_id = 0;
    std::uint32_t actor_id = 0;
    std::uint32_t element4 = 0;                 // part list element 4
    std::array<std::uint16_t, 5> low_halves{};  // low halves of elements 0, 1, 2, 3 and 5
    std::uint8_t stream = 0;
    bool operator==(const EntitySpawnF0&) const = default;
};

// An actor of type 0xF5 as the player tick takes it.
struct EntitySpawnF5 {
    std::vector<std::uint32_t> part_ids;
    Mat4 matrix{};
    std::uint32_t script_id = 0;
    std::uint32_t actor_id = 0;
    std::uint8_t stream = 0;
    bool operator==(const EntitySpawnF5&) const = default;
};

// One per level.
// The most entity slots a level's script scene holds, and the most
// sub-player slots an owner's list holds.
constexpr std::size_t MAX_SCRIPT_ENTITIES = 16'384;
constexpr std::size_t MAX_SUB_PLAYERS = 1'024;

struct ScriptScene {
    // Made, copied, moved and destroyed out of line: the record is large, and a
    // file that did any of these inline compiled the code of all its members
    // again. Every member has an initialiser of its own, so the constructor
    // leaves nothing unset that a value-initialisation would have zeroed.
    ScriptScene();
    ScriptScene(const ScriptScene&);
    ScriptScene& operator=(const ScriptScene&);
    ScriptScene(ScriptScene&&) noexcept;
    ScriptScene& operator=(ScriptScene&&) noexcept;
    ~ScriptScene();

    std::vector<ScriptEntity> entities;
    // Bindings refused because this list or the owner's sub-player list was
    // full (MAX_SCRIPT_ENTITIES, MAX_SUB_PLAYERS).
    std::uint64_t refused_bindings = 0;
    // Nested stream runs cut because the tick's budget for nested scripts was
    // spent (run_level_script).
    std::uint64_t cut_nested_runs = 0;
    std::vector<EntitySpawnF0> spawns_f0;
    std::vector<EntitySpawnF5> spawns_f5;

    // Whether a scripted camera runs: some entity is a camera.
    bool camera_runs() const {
        for (const ScriptEntity& e : entities)
            if (e.get<CameraEntity>()) return true;
        return false;
    }
    bool operator==(const ScriptScene&) const = default;
};

}  // namespace gw::script
