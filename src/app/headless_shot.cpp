/*
 * Takes one picture of a loaded level: it puts the options into the simulation, steps it, prints
 * its state and renders offscreen. `run_headless_shot` leads through the helpers, and their order
 * counts. The aids and the keypad change the state before the first tick, while the environment's
 * switches act inside the tick loop. The loaded level itself is changed on the way. An unknown
 * scenario or a refused keypad entry is only printed; other errors end the run.
 */
#include "app/headless_shot.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/startup_services.hpp"
#include "core/number_text.hpp"
#include "core/switches.hpp"
#include "game/world/body.hpp"
#include "render/offscreen_shot.hpp"

namespace gw::app {

// Fractions are cut off, so 2.9 gives 2; a negative or not-a-number value fails the first test and
// gives 0. The upper test is needed because converting a double outside the target's range is
// undefined.
std::uint32_t shot_tick_count(double frame) {
    // The value arrives as a float widened to a double; the cut-off is the
    // largest float below 2^32.
    if (!(frame > 0.0)) return 0;
    if (frame >= 4294967040.0) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(frame);
}

namespace {

constexpr std::uint32_t CHANNEL_COUNT = 256;

std::vector<std::uint32_t> tick_list(const char* name) {
    std::vector<std::uint32_t> out;
    const std::optional<std::string> text = switch_text(name);
    if (!text) return out;
    TextPieces pieces(*text, ',');
    // The outer optional ends the loop when the pieces run out; the inner result tells whether a
    // piece was a number. A bad piece is skipped, so "3,x,7" gives 3 and 7.
    while (const std::optional<NumberResult<std::uint32_t>> n = next_trimmed_integer(pieces))
        if (*n) out.push_back(**n);
    return out;
}

bool listed(const std::vector<std::uint32_t>& ticks, std::uint64_t tick) {
    return std::ranges::find(ticks, tick) != ticks.end();
}

void set_channel(sim::Sim& sim, std::uint32_t channel) {
    // Channel 0 and numbers past the table are ignored, so callers can pass a number they have not
    // checked.
    if (channel == 0 || channel >= sim.drones.channels.values.size()) return;
    sim.drones.channels.set(channel, 1, sim.drones.frame);
}

void print(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Flushed at once, so the text is not left in the buffer if a later step ends the process
    // abruptly.
    std::fflush(stdout);
}

}  // namespace

ShotTickSwitches ShotTickSwitches::from_environment() {
    ShotTickSwitches s;
    s.use_at = tick_list("GW_USE_AT");
    s.jump_at = tick_list("GW_JUMP_AT");
    s.kill_at = tick_list("GW_KILL_AT");
    if (const std::optional<std::string> text = switch_text("GW_CH_AT")) {
        TextPieces pieces(*text, ',');
        while (const std::optional<std::string_view> entry = next_text_piece(pieces)) {
            // An entry is a tick and a channel: "120:5" sets channel 5 at tick 120. An entry with
            // a missing or bad half, or with a channel of 256 or more, is skipped without a
            // message.
            TextPieces halves(*entry, ':');
            const auto tick = next_trimmed_integer(halves);
            const auto channel = next_trimmed_integer(halves);
            if (tick && *tick && channel && *channel && **channel < CHANNEL_COUNT)
                s.channel_at.emplace_back(**tick, static_cast<std::uint8_t>(**channel));
        }
    }
    for (const std::uint32_t c : tick_list("GW_CH_HOLD"))
        if (c < CHANNEL_COUNT) s.channel_hold.push_back(static_cast<std::uint8_t>(c));
    return s;
}

void run_shot_ticks(LoadedLevel& level, std::uint32_t ticks, const ShotTickSwitches& switches) {
    if (!level.scene.sim) return;
    // Ticks count from 1, so a listed 0 matches nothing. The counter has 64 bits because a 32-bit
    // one would wrap at the largest `ticks` and the loop would not end.
    for (std::uint64_t tick = 1; tick <= ticks; ++tick) {
        sim::Sim& sim = *level.scene.sim;
        sim::TickInput input;
        std::uint8_t use = 0;
        if (listed(switches.use_at, tick)) use = 1;
        if (listed(switches.jump_at, tick)) input.button_bytes[sim::TickInput::SPACE] = 1;
        // Set before the step, so that this same tick starts with no health.
        if (listed(switches.kill_at, tick)) sim.drones.player_health.health = 0.0f;
        for (const auto& [at, channel] : switches.channel_at)
            if (at == tick) set_channel(sim, channel);
        // Set again before each step, so a held channel is on at the start of a tick even if the
        // step before cleared it.
        for (const std::uint8_t channel : switches.channel_hold) set_channel(sim, channel);
        level.scene.step(input, use, 0, 0);
    }
}

// The list is taken whole or not at all: one piece that is not a hex number discards the pieces
// before it too, and the default models take over, as they do when the text is absent.
std::vector<std::uint32_t> debris_probe_models(const std::optional<std::string>& text) {
    std::vector<std::uint32_t> models;
    if (text) {
        TextPieces pieces(*text, ',');
        while (const std::optional<std::string_view> piece = next_text_piece(pieces)) {
            const NumberResult<std::uint32_t> id = parse_hex_value(*piece);
            if (!id) {
                models.clear();
                break;
            }
            models.push_back(*id);
        }
    }
    if (models.empty()) models = {0x02000414, 0x02000415, 0x02000416, 0x0200041B};
    return models;
}

// A missing text and one that does not parse as a byte both give 255, so a typing error goes
// unreported.
std::uint8_t debris_probe_fade(const std::optional<std::string>& text) {
    if (!text) return 255;
    const NumberResult<std::uint8_t> fade = parse_u8(*text);
    return fade ? *fade : 255;
}

void place_debris_probe(sim::Sim& sim, Vec3 at, std::span<const std::uint32_t> models, std::uint8_t fade) {
    for (std::size_t i = 0; i < models.size(); ++i) {
        objects::Debris d;
        // Lays the models out along x, 0.3 apart. Four of them sit at -0.45, -0.15, 0.15 and 0.45
        // and so are centred on the point; a longer list runs on to the right.
        d.position = {at.x - 0.45f + 0.3f * static_cast<float>(i), at.y, at.z};
        d.scale = 1.0f;
        d.model = models[i];
        d.life = 0xFFFF;
        d.alpha = fade;
        sim.drones.effects.debris.push_back(d);
    }
}

// Runs once before the ticks, so what it sets is a starting state that the steps may change. All
// channels come before the single one, and an option that was not given leaves its value as the
// level loaded it.
void apply_shot_aids(LoadedLevel& level, const GameOptions& options) {
    if (!level.scene.sim) return;
    sim::Sim& sim = *level.scene.sim;
    if (options.channels)
        for (std::uint32_t c = 1; c < CHANNEL_COUNT; ++c) set_channel(sim, c);
    if (options.set_channel) set_channel(sim, *options.set_channel);
    if (options.player_at && sim.world) {
        const PlayerAtValue& at = *options.player_at;
        // The new body replaces the local one whole, which is why a world is needed. The pitch is
        // set afterwards because the spawn call takes only the place and the yaw.
        world::Body body = world::Body::spawn(*sim.world, {at.x, at.y, at.z}, at.yaw.value_or(0.0f));
        body.pitch = at.pitch.value_or(0.0f);
        sim.local_slot.body = body;
    }
    if (options.draw && *options.draw < LOADOUT_ITEM_COUNT)
        sim.player.weapon.requested = static_cast<std::uint8_t>(*options.draw);
    if (options.debris_probe) {
        const auto& p = *options.debris_probe;
        place_debris_probe(sim, {p[0], p[1], p[2]}, debris_probe_models(switch_text("GW_DEBRIS_PROBE_MODEL")),
                           debris_probe_fade(switch_text("GW_DEBRIS_PROBE_FADE")));
    }
    if (options.goggles) sim.player.vision_mode = *options.goggles;
    if (options.armour) sim.drones.player_health.armour = std::clamp(*options.armour, 0.0f, option_text::MAX_ARMOUR);
}

// The option replaces place and angles only; the field of view stays that of the start camera.
CameraState shot_camera(const CameraState& start, const GameOptions& options) {
    CameraState camera = start;
    if (options.shot_cam) {
        const CameraValue& c = *options.shot_cam;
        camera.position = {c.x, c.y, c.z};
        camera.yaw = c.yaw;
        camera.pitch = c.pitch;
    }
    return camera;
}

void animate_page_picture(LoadedLevel& level, std::string_view page, std::uint32_t steps) {
    if (page != "results" && page != "failed" && page != "pause") return;
    if (!level.woman) return;
    // All steps run first and the picture is converted once, as only the last one is shown.
    for (std::uint32_t i = 0; i < steps; ++i) level.woman->step();
    const std::vector<std::uint8_t> rgba = level.woman->to_rgba();
    // The byte counts must agree, so a texture of another size keeps its own pixels instead of
    // getting some that do not fit its dimensions.
    for (auto& [id, texture] : level.scene.named_textures)
        if (id == render::WOMAN_TEXTURE_ID && texture.pixels.size() == rgba.size()) texture.pixels = rgba;
}

std::expected<void, Error> press_keypad(sim::Sim& sim, std::uint32_t lock, std::string_view digits) {
    auto& locks = sim.drones.locks.locks;
    // The index is tested before the lock is read, so a number past the table gives the error and
    // no access out of range.
    if (lock >= locks.size() || locks[lock].lock_kind != 0) return std::unexpected(Error("no such kind-0 lock"));
    if (!std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
        return std::unexpected(Error("--keypad: digits only"));
    objects::Lock& target = locks[lock];
    // The code is compared as a number, not digit by digit. Digits too large for 32 bits fail to
    // parse and count as a wrong code, not as an error.
    const NumberResult<std::uint32_t> typed = parse_u32(digits);
    // No digits, or the lock's own code: the next lock pass opens it.
    if (digits.empty() || (typed && *typed == target.code)) target.opened = true;
    // Stored for a right and a wrong code alike; the count is held to 255 so that it fits the
    // byte.
    target.digits = static_cast<std::uint8_t>(std::min<std::size_t>(digits.size(), 0xFF));
    return {};
}

std::expected<void, Error> mp_harness_step(LoadedLevel& /*level*/, std::string_view /*script*/,
                                           std::string_view /*shot*/) {
    return std::unexpected(Error(std::string(MP_HARNESS_NOT_BUILT)));
}

std::expected<void, Error> select_dev_page(std::string_view name) {
    // No panel page is known yet.
    return std::unexpected(Error(std::string(UNKNOWN_DEV_PAGE) + std::string(name)));
}

std::string shot_state_lines(const LoadedLevel& level, std::uint32_t ticks) {
    if (!level.scene.sim) return {};
    const sim::Sim& sim = *level.scene.sim;
    std::string out;
    // A player without a body still gets a line with the health, so the text keeps a player line
    // whenever there is a simulation.
    if (sim.local_slot.body) {
        const Vec3 p = sim.local_slot.body->position;
        out += fmt::format("player at [{:.3}, {:.3}, {:.3}]{}, health {}\n", p.x, p.y, p.z,
                           fmt::format(" after {} ticks", ticks), sim.drones.player_health.health);
    } else {
        out += fmt::format("player at nowhere{}, health {}\n", fmt::format(" after {} ticks", ticks),
                           sim.drones.player_health.health);
    }
    // Only the first guard is described, which keeps the text to two lines at most.
    if (!sim.drones.guards.empty()) {
        const objects::Drone& guard = sim.drones.guards.front();
        out += fmt::format("AI: a drone in state {:#}, {} shots, clip {}\n", guard.state, guard.shot_ticks.size(),
                           guard.clip);
    }
    return out;
}

std::expected<void, Error> run_headless_shot(LoadedLevel& level, const CameraState& camera, const GameArgs& args,
                                             const GameOptions& options) {
    // The simulation cannot be copied; the process ends after the shot, so
    // the shot works on the loaded level itself.
    if (options.scenario && scenario_by_name(*options.scenario) == nullptr) {
        std::string names;
        for (const std::string& n : scenario_names()) names += (names.empty() ? "" : ", ") + n;
        print(fmt::format("[dev] unknown scenario '{}'. Available: {}\n", *options.scenario, names));
    }
    // One number drives the page picture, the simulation and the shot's time, so the three agree
    // on the moment shown.
    const std::uint32_t ticks = shot_tick_count(options.frame);
    if (const std::optional<std::string_view> page = args.value("--page")) animate_page_picture(level, *page, ticks);
    if (options.mp_drive) {
        if (!options.shot) return std::unexpected(Error(std::string(option_text::SHOT_NEEDS)));
        return mp_harness_step(level, *options.mp_drive, *options.shot);
    }
    if (level.scene.sim) {
        apply_shot_aids(level, options);
        // Pressed before the ticks, so the lock pass inside them can act on it. A refusal is
        // printed and the run goes on.
        if (options.keypad)
            if (std::expected<void, Error> pressed =
                    press_keypad(*level.scene.sim, options.keypad->lock, options.keypad->digits);
                !pressed)
                print(pressed.error().message() + "\n");
        const ShotTickSwitches switches = ShotTickSwitches::from_environment();
        // Settle ticks lengthen the simulation but not the shot's time: frame 60 with 30 to settle
        // steps 90 times and renders with time 60.
        run_shot_ticks(level, ticks + options.settle.value_or(0), switches);
        print(shot_state_lines(level, ticks));
    }
    if (options.dev_page)
        if (std::expected<void, Error> page = select_dev_page(*options.dev_page); !page) return page;
    // Tested only after the ticks, so an ordinary run without a shot path still prints its state
    // before it fails.
    if (!options.shot) return std::unexpected(Error(std::string(option_text::SHOT_NEEDS)));

    const CameraState c = shot_camera(camera, options);
    render::ShotRequest request;
    request.camera = {c.position.x, c.position.y, c.position.z, c.yaw, c.pitch, c.fov};
    request.path = *options.shot;
    request.time = static_cast<float>(ticks);
    request.nofog = options.no_fog;
    request.notex = options.no_tex;
    render::CameraAxes axes{};
    const std::expected<render::ShotPicture, gpu::Error> shot = render::render_offscreen_shot(level.scene, request, axes);
    // The renderer has its own error type, so only the message is carried over into the caller's.
    if (!shot) return std::unexpected(Error(shot.error().message));
    return {};
}

}  // namespace gw::app
