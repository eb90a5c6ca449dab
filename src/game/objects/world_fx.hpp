// The level's visual effects that live in the world rather than on characters:
// placed particle emitters and the bursts started at impact points, smoke vents,
// drifting pieces, fading marks, scrolling textures, timed screen flashes and
// electric bolts between paired points. Nearly all their variation comes from
// `unit_hash` of seeds kept in the records, so no draw of the shared `Rng`
// depends on how many ambient effects a level has; only bursts draw, four draws
// a particle.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "formats/level/level.hpp"
#include "game/objects/particles.hpp"

namespace gw::objects {

// Placement kinds of the world effects.
inline constexpr std::uint8_t FX_FADE_MARK = 0xE3;
inline constexpr std::uint8_t FX_SMOKE_VENT = 0x21;
inline constexpr std::uint8_t FX_DRIFT_SOURCE = 0x2B;
inline constexpr std::uint8_t FX_SPRITE = 0xF3;
inline constexpr std::uint8_t FX_UV_SCROLL = 0xD4;
inline constexpr std::uint8_t FX_FLASH_TIMER = 0x4A;
inline constexpr std::uint8_t FX_BOLT_END = 0x2C;
inline constexpr std::uint8_t FX_EMITTER = 0xF2;

// An emitter slot of this age has never been used.
inline constexpr float FX_NEVER_USED_AGE = 99999.0f;

struct FadeMark {
    std::uint64_t placement = 0;
    Vec3 position;
    Vec3 axis;  // the second row of the placement's rotation
    std::uint16_t channel = 0;
    std::uint16_t word = 0;
    std::array<std::uint8_t, 3> fade{};
};

struct SmokeVent {
    std::uint64_t placement = 0;
    Vec3 position;
    float spread = 0.0f;
    std::int32_t period = 0;  // ticks; on average one particle in `period` ticks
    std::uint32_t seed = 0;
};

struct DriftSource {
    std::uint64_t placement = 0;
    float offset_a = 0.0f;
    float offset_b = 0.0f;
    Vec3 position;
    std::uint32_t seed = 0;
    std::uint32_t released = 0;
    float yaw = 0.0f;
    float spare = 0.0f;
};

struct DriftPiece {
    Vec3 position;
    Vec3 angles;
    Vec3 velocity;
    Vec3 angular_rates;
    std::uint32_t seed = 0;
    std::int16_t life = 0;
    std::uint16_t source = 0;
    std::uint8_t fade = 0;
    std::uint8_t fade_step = 0;
};

struct FxSprite {
    std::uint64_t placement = 0;
    Vec3 position;
    float yaw = 0.0f;
    std::uint32_t word = 0;
    std::uint32_t model = 0;
    float phase = 0.0f;
    std::uint8_t not_special_level = 1;
    // What the frame's drawing reads: the sprite faces the camera, turned by
    // `yaw` in the screen plane and scaled by `scale`.
    std::uint8_t hidden = 0;
    std::uint8_t vision_only = 0;  // drawn only in the second vision mode
    float scale = 1.0f;
};

struct UvScroll {
    std::uint64_t placement = 0;
    float speed_u = 0.0f, speed_v = 0.0f;
    float offset_u = 0.0f, offset_v = 0.0f;
    std::uint32_t word = 0;
    float value = 0.0f;
    float period = 0.0f;
};

struct FlashTimer {
    std::uint64_t placement = 0;
    float timer = 0.0f;
    float length = 0.0f;
    float value = 0.0f;
    std::uint16_t channel = 0;
    std::uint16_t word = 0;
    std::uint8_t drives_value = 0;
    std::uint8_t drives_flash = 0;
    std::uint8_t started = 0;
};

struct FxParticle {
    Vec3 position;
    Vec3 velocity;
    float age = FX_NEVER_USED_AGE;
    float life = 0.0f;
    std::uint32_t colour = 0;  // red, green, blue, alpha from the low byte; alpha 0 is hidden
};

struct FxEmitter {
    std::vector<FxParticle> particles;  // allocated once, for the definition's count
    std::int64_t placement = -1;        // -1 for a burst
    Quat orientation{0, 0, 0, 0};
    std::uint32_t matrix_mode = 0;  // 1: `matrix` rows 0-2 are the spawn frame
    Mat4 matrix{};
    Vec3 position;
    Vec3 angles;
    std::uint32_t def_id = 0;
    float lifetime = 0.0f;  // seconds; -1 never expires
    float blink_period = 0.0f;
    float blink_timer = 0.0f;
    std::uint32_t seed = 0;
    std::uint16_t enable_channel = 0;
    std::uint16_t disable_channel = 0;
    std::uint16_t output_channel = 0;
    std::uint8_t on = 1;
    std::uint8_t expired = 0;
    std::uint8_t burst = 0;
    std::uint8_t done = 0;  // ticks since it emptied after expiring; removed past 2
};

struct BoltPair {
    std::array<Vec3, 8> points{};
    std::uint32_t word = 0;
    Vec3 end_a;  // the later placement's position
    Vec3 end_b;  // the earlier placement's position
    std::uint32_t seed = 0;
    std::uint16_t key = 0;
    std::uint8_t visible = 0;
};

// A kind-0x2C placement: one end of a bolt, paired with others of its key.
struct BoltEnd {
    std::uint64_t placement = 0;
    std::uint32_t word = 0;  // param 0
    std::uint32_t key = 0;   // param 1
    std::uint32_t param2 = 0;
    Vec3 position;
};

struct FxDraw {
    Vec3 position;
    float size = 0.0f;
    std::uint32_t colour = 0;
    std::uint32_t word = 0;
    std::uint8_t plain = 0;
    bool operator==(const FxDraw&) const = default;
};

struct BoltPairing {
    std::vector<BoltPair> bolts;
    std::vector<std::uint64_t> singles;  // ends that found no earlier partner
};

struct WorldFx {
    // Made, copied, moved and destroyed out of line: the record is large, and a
    // file that did any of these inline compiled the code of all its members
    // again. Every member has an initialiser of its own, so the constructor
    // leaves nothing unset that a value-initialisation would have zeroed.
    WorldFx();
    WorldFx(const WorldFx&);
    WorldFx& operator=(const WorldFx&);
    WorldFx(WorldFx&&) noexcept;
    WorldFx& operator=(WorldFx&&) noexcept;
    ~WorldFx();

    std::vector<FadeMark> fade_marks;
    std::vector<SmokeVent> smoke_vents;
    std::vector<DriftSource> drift_sources;
    std::vector<DriftPiece> drift_pieces;
    std::vector<FxSprite> sprites;
    std::vector<UvScroll> scrolls;
    std::vector<FlashTimer> flash_timers;
    std::vector<FxEmitter> emitters;
    std::vector<BoltPair> bolts;
    std::vector<std::uint64_t> bolt_singles;
    std::map<std::uint32_t, EffectDef> defs;  // ordered: nothing may depend on a hash order
    std::uint32_t flash_on = 0;
    float flash_level = 0.0f;
    float flash_alpha = 0.0f;
    std::uint8_t bolt_refresh = 0;
    std::uint8_t bolts_visible = 0;
    std::uint8_t spare = 0;

    static WorldFx build(const Level& level, std::uint32_t level_id);
    // One tick. Bursts log their draws to `log` while GW_RNGLOG is set.
    void tick(Channels& channels, std::uint32_t frame, ParticleList& particles, Rng& rng, std::FILE* log = stderr);
    // A one-shot emitter of definition `id` at `point`, its particles thrown
    // about `normal`; null when no definition has the id. Draws nothing.
    FxEmitter* burst_at(std::uint32_t id, Vec3 point, Vec3 normal);
    std::vector<FxDraw> particle_draws() const;
    static BoltPairing pair_bolts(std::span<const BoltEnd> ends);
};

// The rows r0, r1 = n, r2 of a frame around `n` (not normalised; r0 has its length).
std::array<Vec3, 3> basis_from_normal(Vec3 n);

// Fills the points between `low` and `high` with a jagged line from a to b:
// midpoints first, then each half. `seed` advances once per point written.
void bolt_subdivide(std::array<Vec3, 8>& points, std::uint32_t low, std::uint32_t high, Vec3 a, Vec3 b,
                    std::uint32_t& seed);

}  // namespace gw::objects
