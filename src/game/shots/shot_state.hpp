// The state the shots read and write besides the guards' part: the player's
// bullets and what they leave, blasts, thrown and placed weapons' records,
// turrets, mounted guns, and the hits and flashes the HUD takes.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "core/console_math.hpp"
#include "game/mission/mission_statistics.hpp"
#include "game/objects/event_objects.hpp"
#include "game/script/script_object.hpp"
#include "game/shots/blast_pass.hpp"
#include "game/shots/blasts.hpp"
#include "game/shots/bullet_traces.hpp"
#include "game/shots/bullets.hpp"
#include "game/shots/mounted_guns.hpp"
#include "game/shots/projectile_pass.hpp"
#include "game/shots/shot_tests.hpp"
#include "game/shots/thrown_records.hpp"
#include "game/shots/turret.hpp"

namespace gw::ai {

struct GuardState;

struct ShotState : GuardState {
    // Made, copied, moved and destroyed out of line: the record is large, and a
    // file that did any of these inline compiled the code of all its members
    // again. Every member has an initialiser of its own, so the constructor
    // leaves nothing unset that a value-initialisation would have zeroed.
    ShotState();
    ShotState(const ShotState&);
    ShotState& operator=(const ShotState&);
    ShotState(ShotState&&);
    ShotState& operator=(ShotState&&) noexcept;
    ~ShotState();

    std::uint8_t paused_tick = 0;  // set for the duration of a paused call
    MissionStatistics statistics;
    std::optional<std::array<float, 2>> player_motion_override;  // replaces the view's planar motion when set
    std::vector<PlayerBullet> player_bullets;
    std::vector<BulletImpact> bullet_impacts;
    std::vector<BulletWorldHit> bullet_world_hits;  // taken by the bullet trace pass
    std::vector<GlassHit> glass_hits;               // drained just before the bullet trace pass
    std::vector<QueuedShotHit> shot_hits;           // guard hits, applied by the trace pass in bullet order
    std::vector<Decal> decals;
    std::vector<TrailEmitter> trail_emitters;  // at most MAX_TRAIL_EMITTERS, reused
    std::vector<BulletSegment> bullet_segments;
    std::vector<BulletDamageSegment> bullet_damage_segments;
    std::vector<BulletClassSegment> bullet_class_segments;
    std::vector<std::uint16_t> fired_weapon_ids;
    std::vector<std::uint8_t> bullet_touch_flags;  // per kind-0xE2 object; bit 1: a bullet touched it
    std::vector<CharacterDamage> character_damage_a;
    std::vector<CharacterDamage> character_damage_b;
    std::vector<CharacterHit> character_hits;
    float player_damage = 0.0f;
    std::uint8_t slot_views = 0;  // 1: present; bullets pass through the level objects
    std::uint8_t shot_flag = 0;
    std::uint32_t rule_level = 0;
    std::uint8_t guard_hit_mode = 0;
    objects::TickMark alert_stamp;
    std::vector<Mine> mines;
    std::vector<objects::EventObject> event_objects;  // kind 0x31, the piece sets: bullets mark a slot's finished byte
    std::vector<AttachableObject> attachables;        // what the event-object slots hold up
    std::map<std::uint32_t, ShapeBox> shape_boxes;    // by shape key
    std::vector<CuttableObject> cuttables;            // kind 0x2E
    std::vector<script::ScriptObject> scripted_objects;  // by creation order; never removed
    std::vector<Turret> turrets;               // the gun cases
    std::uint8_t gun_case_mode = 2;            // remote-control mode byte: 0 idle, 1 fire, 2 no input
    std::array<std::uint8_t, 3> gun_case_input{};  // stick first, stick second (signed), release
    std::vector<std::uint64_t> active_gun_cases;   // case ids minus one of the active cases
    std::vector<MountedGun> mounted_guns;
    float hud_flash = 0.0f;
    std::vector<ImpactEffect> impact_effects;
    std::vector<TickBlast> blasts;  // spread by the tick's blast pass
    PlayerSphere player_sphere;
    std::vector<PlayerHit> player_hits;
    std::vector<PlayerDamage> player_damage_log;
    std::vector<BlastRecord> blast_records;
    std::vector<BlastFlash> blast_flashes;
    float blast_shake = 0.0f;
    std::uint8_t player_blast_immune = 0;  // bit 0: blasts do not hurt the player
    std::vector<PlacedMark> placed_marks;
    std::vector<FloatingExplosive> floating_explosives;
    std::vector<LevelItem> items;
    std::vector<ItemFrame> item_frames;  // what the items' attachments name
    std::vector<BreakSound> break_sounds;
    std::vector<std::uint64_t> broken_ids;     // ids of the breakables broken by projectiles
    std::vector<ContactLogEntry> contact_log;  // this tick's projectile contacts
    std::vector<ScriptObjectDamage> script_object_damage;
    std::vector<ScriptObjectTouch> script_object_touches;
    std::vector<ShotTracer> shot_tracers;  // projectile and thrown-weapon paths
    std::vector<GuardHitLogEntry> guard_hit_log;
    std::uint8_t hit_side = 0;   // the HUD's hurt marker: 0 none, 12 front, 4/8, 1/2
    float player_effect = 0.0f;  // set by the dart weapons' hits
    FlashRecord flash_record;
    std::array<float, 2> flash_timers{};
    float flash_level = 0.0f;
    std::vector<std::vector<BlastSphere>> copter_spheres;  // per helicopter: its parts' world spheres
    std::vector<Vec3> alarm_noise_points;           // queued positions of sound 1095
    // The fixed guns the use key mounts, with their use targets by the same
    // index (a gun without one is never mounted).
    std::vector<FixedGun> fixed_guns;
    std::vector<UseTarget> fixed_gun_targets;
};

}  // namespace gw::ai
