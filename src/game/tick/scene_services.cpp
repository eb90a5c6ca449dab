/*
 * Small operations on the shared game state for the scene step: setting off a bullet, the hurt
 * sound, the screen fade and a search for a loose item. They hold no state of their own.
 */
#include "game/tick/scene_services.hpp"

#include "game/shots/blasts.hpp"
#include "game/shots/bullets.hpp"

namespace gw::ai {

namespace {

constexpr std::uint8_t DETONATE_BIT = 0x40;          // byte 0x69
// The byte offset becomes a word index: 0x70 is 112, less 48 is 64, divided by 4 is 16.
constexpr std::size_t FLAGS_WORD = (0x70 - 48) / 4;  // `word_at` counts from byte 48
constexpr std::uint32_t DETONATE_FLAGS = 0x80204;
constexpr std::uint32_t SOUND_HURT = 136;

}  // namespace

bool detonate_first_quiet(Drones& d, const WeaponTable& weapons) {
    for (PlayerBullet& b : d.player_bullets) {
        if (b.quiet != 1 || b.done == 1) continue;
        const std::size_t n = b.weapon;
        // The bounds test must stand first, as the other two read the table. Any one of the flag
        // bits is enough.
        if (n >= weapons.weapons.size() || (weapons.byte_69(n) & DETONATE_BIT) == 0 ||
            (weapons.word_at(n, FLAGS_WORD) & DETONATE_FLAGS) == 0)
            return false;
        b.done = 1;
        const float radius = weapons.real_08(n);
        d.impact_effects.push_back(
            {BLAST_NO_SOURCE, b.pos, radius, weapons.real_0c(n), EFFECT_EXPLOSION, radius, b.weapon, 0});
        return true;
    }
    return false;
}

void play_hurt_sound(Drones& d, Vec3 point) { d.sound_events.play_at(SOUND_HURT, point); }

std::optional<FadeView> screen_fade(const Drones& d) {
    if (!d.fade || d.script_scene.camera_runs()) return std::nullopt;
    // With 60 frames in total and 30 left, the level is 0.5 and the step is -1/60.
    const float frames = static_cast<float>(d.fade->fade_frames);
    return FadeView{static_cast<float>(d.fade->fade_left) / frames, -1.0f / frames, 1, 1};
}

void count_down_fade(Drones& d) {
    if (!d.fade) return;
    if (d.fade->fade_left > 0) --d.fade->fade_left;
    // A fade is dropped in the same call that brings it to 0.
    if (d.fade->fade_left == 0) d.fade.reset();
}

std::optional<std::uint64_t> first_loose_kind7_item(const Drones& d) {
    for (std::size_t i = 0; i < d.items.size(); ++i) {
        const LevelItem& item = d.items[i];
        if (item.holder == -1 && item.kind == 7 && item.skip != 1) return i;
    }
    return std::nullopt;
}

}  // namespace gw::ai
