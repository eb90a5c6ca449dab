#include "app/draw/hud_inputs.hpp"

#include <algorithm>
#include <deque>
#include <memory>

#include "game/mp/mp_hud.hpp"
#include "game/sim/sim.hpp"
#include "game/sim/sim_match_link.hpp"
#include "game/tick/scene_services.hpp"
#include "scene/scene.hpp"
#include "ui/mp_hud_draw.hpp"

namespace gw::app {
namespace {

// The front entry of one of the HUD feed's lists as a message queue's front.
std::optional<ui::HudMessage> front_message(const std::deque<player::HudText>& list) {
    if (list.empty()) return std::nullopt;
    const player::HudText& t = list.front();
    return ui::HudMessage{t.text, t.time_left, t.text_id, t.total, 0};
}

// The match's HUD: the scoreboard of the local slot, once a frame, and
// where the other slots' name tags hang.
std::shared_ptr<const ui::MatchHud> match_hud(const sim::Sim& sim, const mp::MpState& mp) {
    auto m = std::make_shared<ui::MatchHud>();
    const MatchStart& setup = mp.setup;
    m->local = std::min<std::uint64_t>(mp.local_slot, mp::MpState::SLOT_COUNT - 1);
    m->radar = setup.slots[m->local].map_markers != 0;
    m->board = mp::MpHud::scoreboard(mp, m->local, m->radar);
    m->team_play = setup.team_play;
    m->status_word = setup.objective_scoring;
    m->own_team = setup.slots[m->local].team;

    mp::MpFiguresView& f = m->figures;
    for (const mp::ScoreRow& r : m->board.rows) f.players.push_back({r.slot, r.score, r.kills, r.deaths});
    f.local_player = m->local;
    f.team_scores = mp.team_scores;
    f.scenario = setup.scenario;
    for (std::size_t side = 0; side < 2; ++side) {
        const mp::ObjectiveItem& flag = mp.objectives[mp::FLAG_0 + side];
        f.holders[side] = {static_cast<std::uint8_t>(flag.state == mp::ObjectiveItem::CARRIED ? 1 : 0), flag.carrier};
    }
    // The scenario's own objective bytes and points are not kept for the
    // HUD yet: their icons stay off.

    m->limit_word = setup.scenario;
    m->timer = m->board.time_left;
    m->second_limit = setup.duration < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(setup.duration);
    m->centre.phase = mp.phase;
    m->centre.break_timer = mp.restart_timer;
    m->centre.scenario = setup.scenario;
    switch (mp.winner_name.kind) {
        case mp::WinnerName::Kind::Undecided: break;
        case mp::WinnerName::Kind::NoSingleWinner: m->centre.result.kind = mp::MatchResult::Kind::NoSingleWinner; break;
        case mp::WinnerName::Kind::Named: m->centre.result = {mp::MatchResult::Kind::Winner, mp.winner_name.name}; break;
    }
    // The round's message is not kept for the centre line yet: between
    // rounds it shows only the break's notice.
    m->health_bonus = setup.slots[m->local].health_bonus;
    for (std::size_t k = 0; k < mp::MpState::SLOT_COUNT; ++k) {
        m->teams[k] = setup.slots[k].team;
        if (k >= m->board.rows.size() || mp.scores[k].dead != 0 || !sim.slots[k].body) continue;
        m->tag_points[k] = player::local_slot_points(sim.slots[k]).eye;
    }
    m->names = sim::match_names(mp);
    return m;
}

}  // namespace

ui::HudInputs hud_inputs(const scene::Scene& scene) {
    ui::HudInputs in;
    in.tables = scene.hud_sprites ? &*scene.hud_sprites : nullptr;
    in.sprites = render::hud_sprite_table(scene);
    if (!scene.sim) return in;
    const sim::Sim& sim = *scene.sim;
    const player::PlayerState& p = sim.player;
    const ai::Drones& d = sim.drones;
    in.simulation = true;
    in.multiplayer = sim.mp.has_value();
    in.weapons = sim.weapons ? &*sim.weapons : nullptr;

    // The wipe, the aim override and the lock-on are the cut-scene and aim
    // code's, which keep none of them yet: no wipe, the aim through the
    // player's aim angles (straight ahead), no lock-on.
    in.crosshair_style = p.crosshair_state;
    // The front end's crosshair option is not carried into the running
    // game yet; the HUD shows the crosshair as the option's default does.
    in.crosshair_option = true;
    in.zoom = p.held_view.zoom;
    in.frame = d.frame_counter;
    in.vision_mode = p.vision_mode;
    if (const std::optional<objects::MonitorView> monitor = d.monitors.active()) in.monitor_camera = monitor->camera;
    // The level's security cameras are not counted anywhere yet, so no
    // monitor's camera counts as one and the security-camera view stays off.
    in.security_cameras = 0;
    // A loose remote unit; its own ammunition is not kept yet.
    if (ai::first_loose_kind7_item(d)) in.ronin_ammo = std::uint16_t{0};

    // No fade of the HUD is kept yet: it stands fully shown. Nor is a
    // damage flash.
    in.hud_fade = 1.0f;
    in.armour = d.player_health.armour;
    in.health = d.player_health.health;

    in.weapon = p.weapon.current;
    in.pending_weapon = p.weapon.requested;
    in.weapon_change = p.weapon.switch_state != player::switch_state::IDLE;
    in.clip = p.weapon.clip;
    in.reserve = p.weapon.reserve;
    // Kept nowhere yet: the weapons' name modes (every weapon shows its
    // first name), the gauge hiding, the special modes of weapons 0x4E and
    // 0x4F, and which mounted gun is in use.

    in.captions = ui::caption_state(sim);
    // The HUD feed's lists stand for the four message queues; their closing
    // widths are not kept, so a box closes at once.
    in.messages = {front_message(p.hud.pickup_texts), front_message(p.hud.objective_texts),
                   front_message(p.hud.status_texts), front_message(p.hud.message_stack)};

    // Nor are the alarm, the icon, pop-up card and gadget timers or the
    // current gadget: no icon shows.
    if (d.locks.pad.open()) in.keypad = d.locks.pad;

    in.view = ui::hud_view(sim);
    in.player_position = player::local_slot_points(sim.local_slot).floor;
    in.world = sim.world.get();
    in.level_id = d.level_id;
    // Kept nowhere yet, so these views stay off: the goggles' overlays and
    // their looks, the sun flare's intensity, the guided missile's camera
    // (the state above stays "none"), the marker weapons' target points,
    // the air meter's mode, the status board's flags and target states, and
    // the scope's read-out and blackout.
    if (sim.mp) in.match = match_hud(sim, *sim.mp);
    return in;
}

render::DrawFrame2d draw_scene_hud(const scene::Scene& scene, const ui::HudContext& context) {
    return ui::draw_hud(hud_inputs(scene), context);
}

}  // namespace gw::app
