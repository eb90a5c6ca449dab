// The animation layers of a body driven by movement input: idle, move, turn
// and one-shot pose or stance transition layers, faded in and out and
// advanced once per tick, and two look angles eased towards a target. Nothing
// is sampled here; the posing code reads the layers and their blend weights.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace gw::script {

struct AnimLayer {
    bool manual_blend = false;  // `blend` is the amount; the layer takes no part in fading
    float blend = 0.0f;         // turn layers: the turn strength
    std::uint32_t kind = 0;     // 0 idle, 1 move, 2 turn, 3 pose or stance transition
    std::uint32_t anim = 0;
    std::uint32_t anim2 = 0;   // move layers: the second move animation
    float move_weight = 0.0f;  // move layers: anim -> anim2, 0 to 1
    std::uint32_t id = 0;
    float time = 0.0f;    // frames, 1 to `length`
    float speed = 0.0f;   // frames per tick, negative backwards
    float length = 0.0f;  // the clip's frame count, at least 1
    float fade = 0.0f;
    float fade_max = 0.0f;
    bool loops = false;
    bool finished = false;
    bool fadeable = false;     // fades out when `moving` changes
    std::int8_t fade_dir = 0;  // +1 in (or held), -1 out, 0 still

    bool operator==(const AnimLayer&) const = default;
};

// How far a layer has come in, 0 to 1: its manual blend, else its fade over
// the fade's length, 1 without a length. The level the pose blends it at.
float layer_level(const AnimLayer& layer);

struct BodyAnimInput {
    bool has_look_target = false;
    std::array<float, 2> look_target{};
    std::uint32_t anim_set = 0;  // 999 for the single-player body
    float speed = 0.0f;          // signed forward speed
    float turn_rate = 0.0f;
    std::uint8_t flags = 0;  // bit 0: active
    std::uint8_t stance = 0;
    bool no_turn = false;
    std::uint8_t model = 0;
};

// One row of the caller's animation table.
struct AnimRow {
    std::uint32_t idle = 0;
    std::uint32_t move = 0;
    std::uint32_t move2 = 0;
    std::uint32_t turn_pos = 0;
    std::uint32_t turn_neg = 0;
};

struct ClipInfo {
    std::uint16_t frames = 0;
    bool loops = false;
};

// The loaded animation clips, as far as the layers need them.
class ClipLookup {
public:
    virtual ~ClipLookup() = default;
    virtual std::optional<ClipInfo> clip_info(std::uint32_t anim) const = 0;
};

struct BodyAnimLayers {
    static constexpr float MOVE_PHASE_RESET = 0.37f;
    static constexpr std::uint32_t POSE_ANIM = 0x6000151;

    std::vector<AnimLayer> layers;  // oldest first
    std::array<float, 2> look_angles{};
    float move_phase = MOVE_PHASE_RESET;
    float move_rate = 0.0f;
    std::uint32_t move_layer = 0;
    std::uint32_t turn_layer = 0;
    std::uint32_t anim_set = 0;
    std::uint32_t next_id = 1;
    bool initialised = false;
    std::uint8_t model = 0;
    std::uint8_t stance = 0;
    bool posed = false;
    std::uint8_t transition_ticks = 0;
    std::uint8_t moving = 255;  // 0 idle, 1 moving, 255 undetermined
    std::uint8_t move_debounce = 0;
    std::uint8_t turning = 255;  // 0 no, 1 positive, 2 negative, 255 undetermined
    std::uint8_t no_aim = 0;     // non-zero: the drawn body is not bent toward the aim

    bool operator==(const BodyAnimLayers&) const = default;

    // The default state; also the empty multiplayer slot's reset.
    void reset();
    // One tick. `table` holds the rows of every set; a row past its end reads as zeros.
    void update(std::span<const AnimRow> table, const ClipLookup& clips, const BodyAnimInput& input);
    void advance();
    static std::vector<float> blend_weights(std::span<const AnimLayer> layers);

    // The first row of a set, and the stance transition's animation.
    static std::uint32_t base_row(std::uint32_t anim_set);
    static std::uint32_t transition_anim(std::uint32_t anim_set, std::uint8_t new_stance, bool no_turn);

private:
    std::uint32_t take_id();
    void push(const ClipLookup& clips, AnimLayer layer, bool clip_loops);
    void clear_motion();
    void start_fade_out(bool fadeable_only);
    void remove_id(std::uint32_t id);
    void movement(const AnimRow& row, const ClipLookup& clips, const BodyAnimInput& input, float& g);
    void turning_step(const AnimRow& row, const ClipLookup& clips, const BodyAnimInput& input, float g);
    void end_of_tick();
};

}  // namespace gw::script
