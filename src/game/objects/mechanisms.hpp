// The level's small channel-driven machinery: spinners, channel links, one-shot
// guns, marked objects that follow channels and fade with distance, key tracks,
// channel rules with a timer, and pointers with a facing test. Built once per
// level and stepped by the guards' tick.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "formats/exe/weapon.hpp"
#include "formats/level/level.hpp"
#include "game/objects/key_path.hpp"

namespace gw::objects {

struct Shot;

struct Spinner {
    Vec3 rate;   // added per tick
    Vec3 value;  // the turned angles
    std::uint16_t stop_channel = 0;
};

struct ChannelClear {
    std::uint16_t watch = 0;
    std::uint16_t clear = 0;
};

struct ChannelGun {
    Vec3 position;
    Vec3 aim;
    std::uint16_t weapon = 0;  // index in the weapon table
    std::uint16_t channel = 0;
    bool fired = false;
};

struct MarkedObject {
    Mat4 transform{};
    Vec3 centre;
    std::uint32_t base_flags = 0;
    std::uint32_t flags = 0;
    std::uint32_t model_id = 0;
    std::uint16_t channel_a = 0;
    std::uint16_t channel_b = 0;
    std::uint16_t range = 0;  // world units; 0: no fade
    std::uint16_t index = 0;  // its place in `marked` when built
    std::uint8_t mode = 0;
    std::uint8_t fade = 0xFF;  // opacity
    bool latch = false;        // to be dropped

    void update(Vec3 point, const Channels& channels);
};

struct KeyTrack {
    KeyPath keys;
    std::uint16_t id = 0;
    std::uint16_t length = 0;
    std::uint8_t tag1 = 0;

    // The whole track sampled at phase 0..1, smoothed; none with fewer than two keys.
    std::optional<Mat4> sample_phase(float phase) const;
};

struct ChannelRule {
    std::uint32_t target = 0;  // entry of the caller's 64-entry table
    std::uint16_t trigger = 0;
    std::uint16_t stop = 0;
    std::uint16_t timer = 0;
    std::uint8_t latch = 0;
    bool done = false;
};

struct Pointer {
    std::uint64_t entity = 0;
    Vec3 position;
    Vec3 direction;
    bool behind = false;
};

struct Mechanisms {
    // Made, copied, moved and destroyed out of line: the record is large, and a
    // file that did any of these inline compiled the code of all its members
    // again. Every member has an initialiser of its own, so the constructor
    // leaves nothing unset that a value-initialisation would have zeroed.
    Mechanisms();
    Mechanisms(const Mechanisms&);
    Mechanisms& operator=(const Mechanisms&);
    Mechanisms(Mechanisms&&) noexcept;
    Mechanisms& operator=(Mechanisms&&) noexcept;
    ~Mechanisms();

    static constexpr std::size_t RULE_TABLE_SIZE = 64;

    std::vector<Spinner> spinners;
    std::vector<ChannelClear> channel_clears;
    std::vector<ChannelGun> guns;
    std::vector<MarkedObject> marked;
    std::vector<KeyTrack> tracks;
    std::vector<ChannelRule> rules;
    std::vector<Pointer> pointers;

    // One tick: channel links, spinners, guns, marked objects, pointers, rules.
    // The links go first, so a link that clears a spinner's stop channel lets
    // it turn in the same tick. `table` is the music director's cue table.
    void step(Channels& channels, const WeaponTable& weapons, Rng& rng, std::vector<Shot>& shots, Vec3 point,
              std::uint32_t source, std::array<std::int32_t, RULE_TABLE_SIZE>& table);
};

Mechanisms build_mechanisms(std::span<const Placement> placements,
                            std::span<const std::vector<std::uint8_t>> key_path_blocks, const Level& level,
                            std::size_t primary_part);

// Fires the gun once, the first tick its channel is set: three draws and one
// bullet when its weapon exists.
void fire_channel_gun(ChannelGun& gun, const Channels& channels, const WeaponTable& weapons, Rng& rng,
                      std::vector<Shot>& shots);

// The range of a weapon whose class word (id_hi) is 59: 900 for id 108, else
// ((id - 59) mod 65536) × 300 + 300, formed in integers.
float class_59_range(std::uint16_t id_lo);

}  // namespace gw::objects
