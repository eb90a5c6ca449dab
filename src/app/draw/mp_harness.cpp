/*
 * Runs a loaded level for a fixed number of ticks with scripted inputs on slot 1, and at chosen
 * ticks prints a state line and writes a picture. The drive script and the shot list are parsed
 * before anything is stepped, so a bad argument leaves the simulation untouched. Each tick then
 * builds one input per slot, hands the row to the networked step and reads the simulation back.
 * Camera, aim and printed line all take the body from the same slot lookup, so they agree on where
 * it stands. The one thing kept between shots outside the scene is the stored camera.
 */
#include "app/draw/mp_harness.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "app/frame/net_step.hpp"
#include "app/frame/tick_steps.hpp"
#include "app/online/duel_aid.hpp"
#include "core/number_text.hpp"
#include "core/short_list.hpp"
#include "core/text.hpp"
#include "game/anim/anim_layers.hpp"
#include "game/mp/mp_state.hpp"
#include "game/sim/sim.hpp"
#include "render/offscreen_shot.hpp"

namespace gw::app {

namespace {

constexpr float NO_HEIGHT = 1.0347f;  // a slot without a body of its own
constexpr float BOT_EYE_DROP = 0.7f;  // a bot's stored point is its eye, this far above its body

Error number_error(const NumberError& e) { return Error(e.message()); }

}  // namespace

// Turns text such as "1-30:f=1,t=-0.5;31-40:j" into segments: forward 1 and turn -0.5 for ticks 1
// to 30, then jump for ticks 31 to 40. Both ends are included. The first bad piece ends the parse
// with an error and no segments are returned. The ends are not compared, so "9-5" parses and
// matches no tick.
std::expected<std::vector<DriveSegment>, Error> parse_drive_script(std::string_view script) {
    std::vector<DriveSegment> out;
    TextPieces segments(script, ';');
    while (const std::optional<std::string_view> segment = next_text_piece(segments)) {
        const std::size_t colon = segment->find(':');
        // Without a colon the cut takes the whole segment, so a bare "5-9" is valid and keeps the
        // default inputs.
        const std::string_view range = trim_white_space(segment->substr(0, colon));
        const std::size_t dash = range.find('-');
        if (dash == std::string_view::npos) return std::unexpected(Error("--mp-drive: a segment needs a-b"));
        DriveSegment d;
        const NumberResult<std::uint32_t> a = parse_u32(trim_white_space(range.substr(0, dash)));
        if (!a) return std::unexpected(number_error(a.error()));
        const NumberResult<std::uint32_t> b = parse_u32(trim_white_space(range.substr(dash + 1)));
        if (!b) return std::unexpected(number_error(b.error()));
        d.first = *a;
        d.last = *b;
        if (colon != std::string_view::npos) {
            TextPieces keys(segment->substr(colon + 1), ',');
            while (const std::optional<std::string_view> key = next_text_piece(keys)) {
                const std::size_t eq = key->find('=');
                const std::string_view name = trim_white_space(key->substr(0, eq));
                // A key without a value counts as 1, so "j" equals "j=1" and "j=0" turns the jump
                // off.
                float v = 1.0f;
                if (eq != std::string_view::npos) {
                    const NumberResult<float> parsed = parse_f32(trim_white_space(key->substr(eq + 1)));
                    if (!parsed) return std::unexpected(number_error(parsed.error()));
                    v = *parsed;
                }
                // A name that is empty or longer than one letter becomes the zero character and
                // ends in the unknown-key error.
                const char letter = name.size() == 1 ? name[0] : '\0';
                switch (letter) {
                    case 'f': d.forward = v; break;
                    case 's': d.strafe = v; break;
                    case 't': d.turn = v; break;
                    case 'l': d.look = v; break;
                    case 'c': d.crouch = v != 0.0f; break;
                    case 'j': d.jump = v != 0.0f; break;
                    case 'k': d.kill = v != 0.0f; break;
                    default: return std::unexpected(Error(fmt::format("--mp-drive: unknown key {}", name)));
                }
            }
        }
        out.push_back(d);
    }
    return out;
}

// Parts that were not given keep the defaults of HarnessLook, so a look that names just a slot is
// complete.
HarnessLook harness_look(const std::optional<MpLookValue>& look) {
    HarnessLook h;
    if (!look) return h;
    h.slot = look->slot;
    h.distance = look->distance.value_or(h.distance);
    h.height = look->height.value_or(h.height);
    h.angle = look->angle.value_or(h.angle);
    return h;
}

namespace {

// What the harness reads of a slot's drawn body: where it stands (its
// point; a bot's eye lowered to its body), its heading and its height value.
struct SlotLook {
    Vec3 at;
    float heading = 0.0f;
    float height = NO_HEIGHT;
};

// The drawn body of match slot `slot`: below the match's human slots, the
// slot record of a slot another machine plays (none for the local slot or an
// empty one); at or above them, the first bot of that slot, its stored yaw
// turned into a heading (a bot is drawn alive or dying, never hidden). None
// without a match or past slot 15.
std::optional<SlotLook> slot_look(const sim::Sim& sim, std::uint64_t slot) {
    if (!sim.mp || slot >= sim::SLOT_COUNT) return std::nullopt;
    const mp::MpState& mp = *sim.mp;
    if (slot < mp.setup.humans) {
        const std::optional<world::Body>& body = sim.slots[slot].body;
        if (slot == mp.local_slot || !body) return std::nullopt;
        return SlotLook{body->position, body->heading, body->eye_height};
    }
    // Slots from the human count upward are searched by the bot's own slot number, not by its
    // place in the list.
    const auto bot = std::ranges::find(mp.bots, slot, &mp::MpBot::slot);
    if (bot == mp.bots.end()) return std::nullopt;
    // A yaw of 0 becomes a heading of a quarter turn, which is +x, and a yaw of a quarter turn
    // becomes heading 0, which is +z. The height falls back when the bot's body has no positive
    // one, so that the feet can still be worked out from it.
    return SlotLook{{bot->position.x, bot->position.y - BOT_EYE_DROP, bot->position.z},
                    std::numbers::pi_v<float> / 2.0f - bot->yaw,
                    bot->body.eye_height > 0.0f ? bot->body.eye_height : NO_HEIGHT};
}

// Heading and pitch from `eye` toward `target`.
void aim_at(CameraState& c, Vec3 target) {
    // The camera's position has to be set before this runs, as both angles are measured from it.
    // Yaw 0 looks along +z and a quarter turn along +x; a target 3 away and 3 higher gives a pitch
    // of 45 degrees.
    const float dx = target.x - c.position.x, dz = target.z - c.position.z;
    c.yaw = std::atan2(dx, dz);
    c.pitch = std::atan((target.y - c.position.y) / std::sqrt(dx * dx + dz * dz));
}

// A float in the shortest form that reads back, whole numbers with ".0".
std::string shortest(float v) {
    std::string s = fmt::format("{}", v);
    // 2 becomes "2.0", while "0.5", "1e+20", infinities and NaN stay as formatted.
    if (std::isfinite(v) && s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// Writes one layer as blend, level and progress: kind 2 with animation 7, level 0.5 and progress
// 0.25 gives "(Strafe(7), 0.5, 0.25)". Kind 1 alone uses the second animation and the weight, and
// each kind above 2 is written as OneShot.
std::string layer_text(const RoundedLayer& l) {
    const LayerKey& k = l.key;
    std::string blend;
    switch (k.kind) {
        case 0: blend = fmt::format("Idle({})", k.anim); break;
        case 1:
            blend = fmt::format("Walk {{ walk: {}, run: {}, run_weight: {} }}", k.anim, k.anim2, shortest(k.move_weight));
            break;
        case 2: blend = fmt::format("Strafe({})", k.anim); break;
        default: blend = fmt::format("OneShot({})", k.anim); break;
    }
    return fmt::format("({}, {}, {})", blend, shortest(l.level), shortest(l.progress));
}

// To the nearest multiple of 1 / `scale`, halves away from zero, in single precision.
float rounded_to(float v, float scale) { return std::round(v * scale) / scale; }

}  // namespace

// Levels keep one decimal and progress two, so 0.84 becomes 0.8 and 0.126 becomes 0.13. The order
// of the layers is kept.
std::vector<RoundedLayer> rounded_layers(std::span<const script::AnimLayer> layers) {
    std::vector<RoundedLayer> out;
    for (const script::AnimLayer& l : layers)
        short_list_push(out, RoundedLayer{LayerKey{l.kind, l.anim, l.anim2, l.move_weight},
                                          rounded_to(script::layer_level(l), 10.0f),
                                          rounded_to(world::clamp_unit_progress(l), 100.0f)});
    return out;
}

// Places the camera on a circle around the body, with the angle counted from the body's heading: 0
// stands in front of it and half a turn behind it. Heights count from the feet, and the aim is one
// unit above them. For a body at (0, 3, 0) with height 1 and heading 0, a look of distance 4,
// height 2 and angle 0 puts the camera at (0, 4, 4), aimed at (0, 3, 0).
std::optional<CameraState> harness_look_camera(const sim::Sim& sim, const HarnessLook& look) {
    const std::optional<SlotLook> body = slot_look(sim, look.slot);
    if (!body) return std::nullopt;
    const Vec3 p = body->at;
    const float a = look.angle + body->heading;
    const float feet = p.y - body->height;
    CameraState c;
    c.position = {p.x + std::sin(a) * look.distance, feet + look.height, p.z + std::cos(a) * look.distance};
    c.fov = HARNESS_FOV;
    aim_at(c, {p.x, feet + 1.0f, p.z});
    return c;
}

// Reports slot 1, the driven one, whatever slot the camera looks at. Animation, stance and death
// flag come from the per-slot arrays and are printed even without a drawn body; the position then
// reads 0.000 and the height its fallback.
std::string harness_shot_line(const sim::Sim& sim, std::uint32_t tick) {
    const script::BodyAnimLayers& anim = sim.slot_body_anims[1];
    const std::vector<RoundedLayer> rounded = rounded_layers(anim.layers);
    std::string layers = "[";
    for (std::size_t i = 0; i < rounded.size(); ++i) layers += (i == 0 ? "" : ", ") + layer_text(rounded[i]);
    layers += "]";
    // Slot 1 is a person's slot record while the match has more than one,
    // else a bot's.
    const std::optional<SlotLook> body = slot_look(sim, 1);
    const float root_y = body ? body->at.y : 0.0f;
    const float height = body ? body->height : NO_HEIGHT;
    return fmt::format("--mp-shots t{}: slot 1 layers {} phase {:.3f} aim [{}, {}] crouch {} dead {} root y {:.3f} cc {:.3f}\n",
                       tick, layers, anim.move_phase, shortest(anim.look_angles[0]), shortest(anim.look_angles[1]),
                       anim.stance != 0, sim.slot_dead[1] != 0, root_y, height);
}

std::expected<std::vector<std::uint32_t>, Error> harness_shot_ticks(const GameArgs& args, std::uint32_t ticks) {
    // Without the switch there is one shot, at the last tick.
    if (!args.has("--mp-shots")) return std::vector<std::uint32_t>{ticks};
    const std::optional<std::string_view> list = args.value("--mp-shots");
    if (!list) return std::unexpected(Error("--mp-shots needs ticks"));
    NumberResult<std::vector<std::uint32_t>> parsed = parse_id_list(*list);
    if (!parsed) return std::unexpected(number_error(parsed.error()));
    // The ticks are not checked against the run's length: one that is 0 or past the end is never
    // reached and gives no shot.
    return std::move(*parsed);
}

std::expected<void, Error> mp_harness_step(LoadedLevel& level, const GameArgs& args, const GameOptions& options,
                                           std::string_view script, std::string_view shot, std::uint32_t ticks,
                                           const std::function<void(std::string_view)>& print) {
    const std::expected<std::vector<DriveSegment>, Error> segments = parse_drive_script(script);
    if (!segments) return std::unexpected(segments.error());
    const std::expected<std::vector<std::uint32_t>, Error> shots = harness_shot_ticks(args, ticks);
    if (!shots) return std::unexpected(shots.error());
    const HarnessLook look = harness_look(options.mp_look);
    const bool follow = args.has("--mp-look-follow");
    std::string_view base = shot;
    if (base.ends_with(".png")) base.remove_suffix(4);

    scene::Scene& scene = level.scene;
    // The networked stream of slot 0, as the frame update seeds it, then the
    // duel set-up the environment asks for.
    if (scene.sim) {
        const SlotSeeds seeds = late_join_seeds(0);
        scene.sim->player.replay_stream.parked = Rng{0, seeds.a, seeds.b};
        duel_aid(*scene.sim, DuelAidSwitches::from_environment());
    }
    std::optional<CameraState> stored;
    // Ticks count from 1 like the script's ranges, so "1-1" covers just the first tick.
    for (std::uint32_t t = 1; t <= ticks; ++t) {
        // Built anew each tick, so a control that no segment covers goes back to its default
        // instead of staying held.
        std::array<sim::SlotInput, sim::SLOT_COUNT> inputs{};
        if (scene.sim) inputs[0].weapon = scene.sim->player.weapon.current;
        inputs[1].weapon = 2;
        // Segments apply in script order and each sets all four axes and both buttons. Where two
        // overlap the later one wins entirely: "1-20:f;5-9:j" does not add the jump to the first
        // segment's forward input on ticks 5 to 9.
        for (const DriveSegment& d : *segments) {
            if (t < d.first || t > d.last) continue;
            sim::SlotInput& in = inputs[1];
            in.analog = {d.forward, d.strafe, d.turn, d.look};
            in.buttons[sim::TickInput::SPACE] = d.jump ? 1 : 0;
            in.buttons[sim::TickInput::CROUCH] = d.crouch ? 1 : 0;
            // The kill happens once, on the segment's first tick and ahead of that tick's step, so
            // the step already sees the slot dead. Ticks start at 1, so a range starting at 0
            // never triggers it. Without a match, health and the death flag change but no kill is
            // registered.
            if (d.kill && t == d.first && scene.sim) {
                sim::Sim& sim = *scene.sim;
                sim.slot_health[1] = 0.0f;
                sim.slot_dead[1] = 1;
                if (sim.mp) sim.mp->register_kill(1, true, 1, false, false, sim.drones.rng);
            }
        }
        // Has to come before the dereference below. It is tested per tick, so a run of zero ticks
        // succeeds even without a simulation.
        if (!scene.sim) return std::unexpected(Error("no sim"));
        net::TickRow row;
        for (std::size_t i = 0; i < sim::SLOT_COUNT; ++i) row[i] = to_input_record(inputs[i]);
        const sim::Sim& before = *scene.sim;
        // The local slot is capped at the last valid index, and is 0 when there is no match.
        const std::uint64_t local = before.mp ? std::min<std::uint64_t>(before.mp->local_slot, sim::SLOT_COUNT - 1) : 0;
        step_net_remotes(scene, row, local);
        // Ticks without a shot are still simulated in full. The list is only searched, so a tick
        // named twice gives one picture.
        if (std::ranges::find(*shots, t) == shots->end()) continue;

        // Fetched again after the step, which was given the whole scene.
        const sim::Sim& sim = *scene.sim;
        std::optional<CameraState> camera;
        if (follow) {
            // Following recomputes the camera for each shot, so it also swings around as the body
            // turns.
            camera = harness_look_camera(sim, look);
        } else {
            // Set at the first shot where the slot has a body, and tried again at later shots
            // until then. The turn below changes a copy, so if the body is gone later the shot
            // falls back to this first aim.
            if (!stored) stored = harness_look_camera(sim, look);
            camera = stored;
            // The stored camera stays where it is and turns toward the body.
            if (camera)
                if (const std::optional<SlotLook> body = slot_look(sim, look.slot))
                    aim_at(*camera, {body->at.x, body->at.y - body->height + 1.0f, body->at.z});
        }
        // A missing body is reported and skipped, not treated as a failure, and the run goes on to
        // its later ticks.
        if (!camera) {
            print(fmt::format("--mp-shots: tick {}: slot has no drawn body\n", t));
            continue;
        }
        // Printed ahead of the render, so a shot that fails still leaves its state line.
        print(harness_shot_line(sim, t));
        render::ShotRequest request;
        request.camera = {camera->position.x, camera->position.y, camera->position.z, camera->yaw, camera->pitch,
                          camera->fov};
        // The tick is padded to four digits: "out.png" at tick 30 is written as "out_t0030.png".
        request.path = fmt::format("{}_t{:04}.png", base, t);
        request.time = static_cast<float>(t);
        request.nofog = options.no_fog;
        request.notex = options.no_tex;
        render::CameraAxes axes{};
        // A failed picture ends the run here, and the remaining ticks are not stepped.
        if (const auto drawn = render::render_offscreen_shot(scene, request, axes); !drawn)
            return std::unexpected(Error(drawn.error().message));
    }
    return {};
}

}  // namespace gw::app
