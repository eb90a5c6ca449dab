/*
 * Advances the player's HUD by one tick and turns queued requests and events into the text lines
 * on screen. hud_feed_tick runs the steps in a fixed order over the HudFeed inside PlayerState:
 * first the hints, marker, gadget and timers, then the steps that empty the simulation's and the
 * match's queues into lists of HudText. Ageing comes last, so a line that reaches the front this
 * tick has already lost a tick when the step ends. Mission events pass through here too, and may
 * raise a level change or, by way of drive_handover, prepare a drive. Most text steps accept a
 * null text table: they still consume their input but add no line.
 */
#include "game/player/hud_feed.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string_view>
#include <utility>

#include "core/console_convert.hpp"
#include "core/text.hpp"
#include "formats/exe/weapon.hpp"
#include "formats/text/text_table.hpp"
#include "game/mission/drive_handover.hpp"
#include "game/player/match_link.hpp"
#include "game/player/player_state.hpp"
#include "game/tick/tick.hpp"
#include "game/world/world.hpp"

namespace gw::player {
namespace {

// Item hints shown once a level when the item is first in hand and still.
constexpr std::uint8_t HINT_WEAPON_A = 55;
constexpr std::uint8_t HINT_WEAPON_B = 84;
constexpr std::uint32_t HINT_TEXT_A = 0x010002DC;
constexpr std::uint32_t HINT_TEXT_B = 0x01000216;

// The marker is seen while its screen point lies within 5 pixels of the screen.
constexpr float MARKER_RISE = 32.0f;
constexpr float MARKER_FALL = -16.0f;
constexpr float MARKER_TOP = 255.0f;
// Half the marker view's vertical field of 60 degrees, in radians.
constexpr float HALF_FIELD = 0.5235988f;

constexpr std::uint8_t GADGET_WEAPON = objects::CHARGE_GADGET;  // 93
constexpr float GADGET_STRENGTH_SCALE = 1.0f / 1800.0f;
constexpr std::uint32_t GADGET_BASE_COLOUR = 0x00FF0007;
constexpr std::int32_t GADGET_VALUE_OFFSET = 249;
constexpr float GADGET_LIGHT_RADIUS = 32.0f;
constexpr float GADGET_LIGHT_INTENSITY = 2.5f;
constexpr std::uint32_t GADGET_LIGHT_COLOUR = 0xFFFFFF;
constexpr std::uint8_t GADGET_LIGHT_KIND = 1;

constexpr std::uint8_t BANNER_TICKS = 60;
constexpr std::int32_t STANCE_HOLD_TICKS = 60;
constexpr std::int16_t ITEM_FLASH_TICKS = 200;
constexpr std::uint8_t NO_NOTICE = 0xFF;
constexpr std::int32_t NOTICE_TICKS = 30;

// The scope sequence: 150 ticks of zoom, then 30, then it stays.
constexpr std::int32_t SCOPE_FIRST_TICKS = 150;
constexpr std::int32_t SCOPE_NEXT_TICKS = 30;
constexpr std::int32_t SCOPE_MATCH_TIMER = 0xFDD5;
constexpr std::uint8_t SCOPE_RESTART = 2;
constexpr std::uint8_t SCOPE_BLINK_TICKS = 10;

constexpr float MATCH_MESSAGE_TICKS = 90.0f;
constexpr float PAIR_TICKS = 180.0f;
constexpr std::uint32_t FOUR_CHAR_TEXT = 0x02000014;
constexpr std::uint32_t PAIR_TEXT = 0x0200004D;

constexpr float PICKUP_TICKS = 180.0f;
constexpr float MATCH_PICKUP_TICKS = 90.0f;
constexpr std::uint32_t PICKUP_WEAPON_TEXT = 0x0200000D;
constexpr std::uint32_t PICKUP_AMMO_TEXT = 0x0200000E;

constexpr std::uint32_t FAILED_LABEL_TEXT = 368;
constexpr std::uint32_t OBJECTIVE_DONE_TEXT = 0x02000053;
constexpr std::uint32_t OBJECTIVE_HEADER = 0x02000051;
constexpr std::uint32_t STATUS_TEXT_A = 0x02000006;
constexpr std::uint32_t STATUS_TEXT_B = 0x02000007;
constexpr float STATUS_TICKS_A = 240.0f;
constexpr float STATUS_TICKS_B = 300.0f;

constexpr std::uint32_t SOUND_OBJECTIVE = 1532;
constexpr std::uint32_t SOUND_OBJECTIVE_DONE = 468;
constexpr std::uint32_t SOUND_OBJECTIVE_SECOND = 469;
constexpr float SOUND_DELAY = 60.0f;

// Level ids: plain levels 0x0700xxxx, drive level ends 0x0730xxxx; the end
// sequence level is never loaded as a plain level.
constexpr std::uint32_t PLAIN_LEVELS = 0x0700;
constexpr std::uint32_t DRIVE_ENDS = 0x0730;
constexpr std::uint32_t END_SEQUENCE_LEVEL = 0x07000048;
constexpr std::uint32_t FIRST_DRIVE_END = 0x07300008;
constexpr std::uint32_t FIRST_DRIVE = 0x09000001;

// A missing table and a missing id both come back as nullopt. The view points at text the table
// owns, so callers copy it into a string before they queue it.
std::optional<std::string_view> text_of(const TextTable* texts, std::uint32_t id) {
    if (texts == nullptr) return std::nullopt;
    return texts->get(id);
}

std::string text_or_empty(const TextTable* texts, std::uint32_t id) {
    return std::string(text_of(texts, id).value_or(std::string_view()));
}

// The format of `id` with the arguments; empty without a table.
std::string format_text(const TextTable* texts, std::uint32_t id, std::initializer_list<std::string_view> args) {
    return texts != nullptr ? texts->format(id, args) : std::string();
}

bool blank(std::string_view s) { return trim_white_space(s).empty(); }

HudText make_line(std::string text, float ticks, std::uint32_t header, std::uint32_t id, bool list_style = false) {
    HudText line;
    line.text = std::move(text);
    // time_left counts down while total keeps the starting value; objective_sounds compares the
    // two to tell how long a line has been in front.
    line.time_left = ticks;
    line.total = ticks;
    line.header = header;
    line.text_id = id;
    line.list_style = list_style;
    return line;
}

// In a match a new line shortens every line already stacked, so a burst of
// messages clears quickly; alone on the console every line keeps its time.
void push_message(HudFeed& hud, bool multiplayer, HudText line) {
    if (multiplayer && !hud.message_stack.empty()) {
        // The divisor counts the new line as well: with two lines stacked it is 3, so a line with
        // 90 ticks left drops to 30. The new line is pushed after the loop and keeps its full
        // time.
        const auto divisor = static_cast<float>(hud.message_stack.size() + 1);
        for (HudText& old : hud.message_stack) old.time_left = old.time_left / divisor;
    }
    hud.message_stack.push_back(std::move(line));
}

// Filling and ageing both choose the list here, so the list that is not selected stands still
// until script_text_mode changes back.
std::deque<HudText>& plain_list(PlayerState& p) { return p.hud.text_lists[p.script_text_mode != 0 ? 0 : 1]; }

// The front line loses one tick and goes at 0 or below.
void age(std::deque<HudText>& list) {
    // Lines behind the front keep their time, so a list plays its lines one after another. At most
    // one line goes per call, even when several have run out.
    if (list.empty()) return;
    list.front().time_left = list.front().time_left - 1.0f;
    if (list.front().time_left <= 0.0f) list.pop_front();
}

void age_with_fade(std::deque<HudText>& list, float& alpha, float top, float step) {
    // Emptiness is tested after ageing, so the fade starts on the very tick the last line goes.
    // With a top of 256 and a step of 16 it lasts 16 ticks; with 103 and 32 the values run 71, 39,
    // 7, 0.
    age(list);
    if (!list.empty())
        alpha = top;
    else if (alpha > 0.0f)
        alpha = std::max(alpha - step, 0.0f);
}

void item_hints(PlayerState& p) {
    const WeaponState& w = p.weapon;
    if (w.switch_state != 0 || w.gun_phase != 0 || w.fired) return;
    HudFeed& hud = p.hud;
    if (w.current == HINT_WEAPON_A && !hud.hint_55_shown) {
        hud.hint_55_shown = true;
        // stacked_texts empties this queue later in the same tick, so the hint joins the message
        // stack without delay.
        hud.text_requests.push_back({HINT_TEXT_A, HINT_TICKS});
    }
    if (w.current == HINT_WEAPON_B && !hud.hint_84_shown) {
        hud.hint_84_shown = true;
        hud.text_requests.push_back({HINT_TEXT_B, HINT_TICKS});
    }
}

void mission_marker(PlayerSim& sim) {
    PlayerState& p = sim.player;
    const Vec3 m = p.marker_point;
    // A point at the origin means there is no marker. The alpha is then left at its last value
    // instead of falling.
    if (m.x == 0.0f && m.y == 0.0f && m.z == 0.0f) return;
    const Vec3 eye = local_slot_points(sim.slot).eye;
    // The sweep ends at the difference, not at the marker: kept as the game has it.
    const Vec3 end{eye.x - m.x, eye.y - m.y, eye.z - m.z};
    // Falling is the default; only a clear sweep together with a point on screen turns it into a
    // rise. From 0 the marker is full after 8 ticks, and from 255 it is gone after 16.
    float change = MARKER_FALL;
    const bool blocked = sim.world != nullptr && sim.world->capsule_sweep_simple(eye, end).has_value();
    if (!blocked) {
        const std::optional<ScreenPoint> at = project_to_screen(sim);
        // The limits are those of project_to_screen's 512 by 448 pixel space, widened by the
        // margin on each side. A marker behind the eye has no point and so fades.
        if (at && -5.0f < at->x && at->x < 517.0f && -5.0f < at->y && at->y < 453.0f) change = MARKER_RISE;
    }
    p.hud.marker_alpha = std::clamp(p.hud.marker_alpha + change, 0.0f, MARKER_TOP);
}

// Runs before weapon_banner, so a weapon requested here is already seen by the banner in the same
// tick.
void gadget_meter(PlayerSim& sim) {
    PlayerState& p = sim.player;
    HudFeed& hud = p.hud;
    const WeaponState& w = p.weapon;
    objects::GadgetInputs in;
    in.condition_1 = p.player_dead == 0 ? 1 : 0;
    in.condition_2 = local_slot_points(sim.slot).posture;
    in.condition_3 = 0;
    in.condition_4 = p.held_view_mode == 0 ? 1 : 0;
    in.condition_5 = sim.multiplayer ? 1 : 0;
    in.in_hand = w.current == GADGET_WEAPON ? 1 : 0;
    in.weapon_busy = w.switch_state != 0 || w.gun_phase != 0 || w.fired ? 1 : 0;
    in.press = hud.gadget_button;
    in.press_block = p.trigger_latch;
    // The press is cleared once it has been copied into the inputs, so one press feeds a single
    // charge step.
    hud.gadget_button = 0;
    // The result carries flag bits and, for a selection, the weapon number in bits 8 to 15: 0x5D
    // there requests weapon 93. Selection is tested first, so a hand-back is ignored when both
    // flags are set.
    const std::uint64_t result = objects::gadget_charge_step(hud.gadget_meter, in);
    if ((result & objects::GADGET_SELECT) != 0)
        p.weapon.requested = static_cast<std::uint8_t>(result >> 8);
    else if ((result & objects::GADGET_HAND_BACK) != 0)
        p.weapon.requested = static_cast<std::uint8_t>(objects::gadget_hand_back_weapon(w.previous));
}

// The low 16 bits of the 30903 half after one step.
std::uint32_t draw(Rng& rng) {
    rng.step();
    return rng.b & 0xFFFFu;
}

std::int16_t gadget_strength(float charge) {
    // A charge of 0 gives 28, 900 gives about 128 and 1800 about 228. The value is clamped before
    // it is narrowed to 16 bits, so a huge charge cannot wrap, and anything below 2 becomes 1, so
    // the strength is never zero or negative.
    const float v = ((charge * GADGET_STRENGTH_SCALE) * 200.0f) + 28.0f;
    const std::int32_t wide = std::clamp<std::int32_t>(saturate_i32(v), std::numeric_limits<std::int16_t>::min(),
                                                       std::numeric_limits<std::int16_t>::max());
    return wide < 2 ? std::int16_t{1} : static_cast<std::int16_t>(wide);
}

// Works on the meter as gadget_charge_step has just left it. The first branch clears flag_b;
// otherwise flag_a is cleared and flag_b survives only in state 2, so past the view mode test the
// two flags are never both left set.
void gadget_effects(PlayerSim& sim) {
    PlayerState& p = sim.player;
    if (p.held_view_mode != 0) return;
    objects::GadgetCharge& m = p.hud.gadget_meter;
    GadgetNoise& n = p.hud.gadget_noise;
    Rng& rng = sim.drones.rng;
    if (m.state == 1 && m.flag_a != 0) {
        const std::uint32_t r = draw(rng);
        // Multiplying a 16-bit draw by 24 and dropping 16 bits gives 0 to 23. The colour therefore
        // stays between 0x00FF0007 and 0x00FF001E and never carries out of its low byte.
        n.first_colour = static_cast<std::int32_t>(GADGET_BASE_COLOUR + ((r * 24u) >> 16));
        const bool odd = (n.parity & 1u) != 0;
        n.parity = static_cast<std::uint8_t>(n.parity + 1);
        // The noise, 0 to 62, is redrawn on every second pass only. The generator is the
        // simulation's own and is also handed to the light below, so adding, dropping or
        // reordering a draw shifts the numbers that follow.
        if (odd) n.noise = static_cast<std::uint16_t>((draw(rng) * 63u) >> 16);
        n.first_active = 1;
        n.first_strength = gadget_strength(m.charge);
        if (!sim.multiplayer)
            sim.drones.dynamic_lights.add(GADGET_LIGHT_RADIUS, GADGET_LIGHT_INTENSITY, local_slot_points(sim.slot).eye,
                                          GADGET_LIGHT_COLOUR, 0, 0, GADGET_LIGHT_KIND, 0, rng);
        m.flag_b = 0;
        return;
    }
    m.flag_a = 0;
    if (m.state == 2 && m.flag_b != 0) {
        const std::uint32_t r = draw(rng);
        // The draw again gives 0 to 23, so the value lies between -249 and -226.
        n.second_value = static_cast<std::int32_t>((r * 24u) >> 16) - GADGET_VALUE_OFFSET;
        n.counter = static_cast<std::uint16_t>((n.counter + 1u) & 31u);
        n.second_active = 1;
        n.second_strength = gadget_strength(m.charge);
    } else {
        m.flag_b = 0;
    }
}

void monitor_check(PlayerSim& sim) {
    const std::optional<objects::MonitorView> view = sim.drones.monitors.active();
    // An active monitor whose camera index names an existing rotator resets the gadget. This comes
    // after this tick's effects, so they still show once more and the charge step sees the reset
    // next tick.
    if (view && view->camera < sim.drones.path_rotators.rotators.size()) sim.player.hud.gadget_meter.state = 0;
}

void weapon_banner(PlayerSim& sim) {
    HudFeed& hud = sim.player.hud;
    const WeaponState& w = sim.player.weapon;
    const WeaponTable& table = sim.weapon_table();
    const std::size_t size = table.weapons.size();
    // A request of 0 stands for none. Both indices are checked against the table before their ids
    // are read, and a change between weapons with the same id_hi raises no banner. While a request
    // stays pending the count is set anew each tick, so it runs down only afterwards.
    if (w.requested != 0 && w.requested != w.current && w.requested < size && w.current < size &&
        table.id_hi(w.requested) != table.id_hi(w.current))
        hud.weapon_banner = BANNER_TICKS;
    // The old value decides the end: a count of 1 drops to 0 and marks the banner done in the same
    // tick, and an idle banner at 0 is marked done as well.
    const std::uint8_t before = hud.weapon_banner;
    if (before > 0) hud.weapon_banner = static_cast<std::uint8_t>(before - 1);
    if (before <= 1) hud.weapon_banner_done = true;
}

void timers(PlayerSim& sim) {
    PlayerState& p = sim.player;
    HudFeed& hud = p.hud;
    // Crouching keeps refilling the hold, so it starts to run down when the player stands and
    // reaches 0 after 60 ticks.
    if (local_slot_points(sim.slot).crouched != 0)
        hud.stance_hold = STANCE_HOLD_TICKS;
    else if (hud.stance_hold > 0)
        --hud.stance_hold;

    if (hud.item_flash > 0) --hud.item_flash;
    const auto found = static_cast<std::uint32_t>(
        std::count_if(p.found_items.begin(), p.found_items.end(), [](std::uint16_t v) { return v != 0; }));
    // The first pass only records the count, so items already found at that point do not flash.
    // Later passes flash when the number of non-zero entries rises, not when it falls. The
    // countdown runs before this test, so a new flash starts with its full 200 ticks.
    if (hud.item_count_known == 1 && hud.item_count < found) hud.item_flash = ITEM_FLASH_TICKS;
    hud.item_count_known = 1;
    hud.item_count = found;

    if (sim.slot.notice != NO_NOTICE) {
        // The last notice is remembered for 30 ticks after the slot's own notice has gone back to
        // none.
        hud.last_notice = sim.slot.notice;
        hud.last_notice_timer = NOTICE_TICKS;
    } else if (hud.last_notice_timer > 0) {
        --hud.last_notice_timer;
    }
}

void scope_sequence(PlayerSim& sim) {
    PlayerState& p = sim.player;
    HudFeed& hud = p.hud;
    const bool zoomed = p.zoom > 1.0f;
    const std::uint8_t w = p.weapon.current;
    // A reset value of 2 is a request to start again. Alone, it leads to phase 0 with bit 0 clear;
    // in a match it sets the last phase and leaves bit 0 set, which stops both branches below from
    // touching the phase and the timer.
    if (hud.scope_reset == SCOPE_RESTART) {
        if (!sim.multiplayer) {
            hud.scope_timer = SCOPE_FIRST_TICKS;
            hud.scope_phase = 0;
            hud.scope_reset = 0;
        } else {
            hud.scope_timer = SCOPE_MATCH_TIMER;
            hud.scope_phase = 2;
            hud.scope_reset = 1;
        }
    }
    const bool held = (hud.scope_reset & 1u) != 0;
    // Counting runs only while zoomed with weapon 26 or 27. From 150 the timer reaches phase 1
    // after 150 ticks and phase 2 after 30 more. Unzooming or changing weapon before phase 2
    // starts it over; phase 2 stays until a reset is requested.
    if (zoomed && (w == 26 || w == 27)) {
        if (!held && hud.scope_phase < 2) {
            --hud.scope_timer;
            if (hud.scope_timer <= 0) {
                ++hud.scope_phase;
                hud.scope_timer = SCOPE_NEXT_TICKS;
            }
        }
    } else if (!held && hud.scope_phase != 2) {
        hud.scope_phase = 0;
        hud.scope_timer = SCOPE_FIRST_TICKS;
    }
    // The blink counts down only while zoomed with one of these two weapons; otherwise it keeps
    // its value.
    if (zoomed && (w == 84 || w == 85)) {
        if (p.fired_this_tick)
            hud.scope_blink = SCOPE_BLINK_TICKS;
        else if (hud.scope_blink > 0)
            --hud.scope_blink;
    }
}

void plain_texts(PlayerSim& sim, const TextTable* texts) {
    // Returns before the queues are emptied, so without a table the subtitle requests stay for a
    // later tick. The other text steps consume theirs.
    if (texts == nullptr) return;
    std::deque<HudText>& list = plain_list(sim.player);
    for (const ai::SubtitleRequest& r : std::exchange(sim.drones.subtitle_requests, {})) {
        const std::string_view text = trim_white_space(texts->get(r.subtitle).value_or(std::string_view()));
        if (!text.empty()) list.push_back(make_line(std::string(text), static_cast<float>(r.duration), 0, 0, true));
    }
    if (!sim.multiplayer) return;
    for (const MatchMessage& m : sim.match_link().take_messages()) {
        // With bit 0 set, the argument is itself a text id, and its text is put into the message's
        // format.
        const std::string text = (m.flags & 1u) != 0
                                     ? texts->format(m.text_id, {texts->get(m.argument).value_or(std::string_view())})
                                     : text_or_empty(texts, m.text_id);
        // The messages have already been taken from the link, so those that arrive while
        // mp_messages is 0 are dropped rather than shown later.
        if (sim.player.mp_messages != 0 && !blank(text))
            list.push_back(make_line(text, MATCH_MESSAGE_TICKS, 0, 0, true));
    }
}

void stacked_texts(PlayerSim& sim, const TextTable* texts) {
    HudFeed& hud = sim.player.hud;
    while (!hud.text_requests.empty()) {
        const TextRequest r = hud.text_requests.front();
        hud.text_requests.pop_front();
        const std::string_view text = trim_white_space(text_of(texts, r.text_id).value_or(std::string_view()));
        if (!text.empty()) push_message(hud, sim.multiplayer, make_line(std::string(text), r.ticks, 0, r.text_id));
    }
    for (const FourCharText& f : std::exchange(sim.player.four_char_texts, {})) {
        const std::vector<std::string> chars = one_char_strings(f.chars);
        const std::string all = format_text(texts, FOUR_CHAR_TEXT, {chars[0], chars[1], chars[2], chars[3]});
        // This view points into the formatted string above, which has to stay alive until
        // make_line has its own copy.
        const std::string_view text = trim_white_space(all);
        if (!text.empty()) push_message(hud, sim.multiplayer, make_line(std::string(text), f.ticks, 0, FOUR_CHAR_TEXT));
    }
}

void match_texts(PlayerSim& sim, const TextTable* texts) {
    if (!sim.multiplayer) return;
    HudFeed& hud = sim.player.hud;
    MatchLink& match = sim.match_link();
    const std::uint64_t me = match.local_player_id();
    const MatchNames names = match.names();
    for (const PersonalMessage& m : match.take_personal_messages()) {
        // Taking the messages removes those for other players too; only the ones addressed to the
        // local player go further.
        if (m.tag == 2 || m.player_id != me) continue;
        std::string text;
        if (m.tag == 1)
            text = format_text(texts, m.text_id, {hud_mp_name_tag(names, texts, m.slot)});
        else if (m.tag == 0)
            text = text_or_empty(texts, m.text_id);
        if (texts != nullptr && !blank(text))
            push_message(hud, true, make_line(text, static_cast<float>(m.ticks & 0xFFFFu), 0, m.text_id));
    }
    std::vector<std::pair<std::uint64_t, std::uint64_t>>* pairs = match.pairs();
    if (pairs == nullptr || std::ranges::none_of(*pairs, [&](const auto& e) { return e.first == me; })) return;
    // The pointer leads to the match's own list, so the slots are copied out before the player's
    // entries are erased from it. Other players' entries stay. The erase comes before the table
    // check, so the pairs are used up even when no text can be made.
    const std::vector<std::uint64_t> slots = collect_values_for_key(*pairs, me);
    std::erase_if(*pairs, [&](const auto& e) { return e.first == me; });
    if (texts == nullptr) return;
    for (const std::uint64_t slot : slots) {
        const std::string text = texts->format(PAIR_TEXT, {hud_mp_name_tag(names, texts, slot)});
        if (!blank(text)) push_message(hud, true, make_line(text, PAIR_TICKS, 0, PAIR_TEXT));
    }
}

// The event's tag decides what weapon and amount mean. For ammunition the low 16 bits of amount
// are the count, so 30 in a match gives "30 x " and the ammunition's name; for tag 5 amount is a
// text id, with 0 for no text. An empty result makes the caller skip the event.
std::string pickup_text(const PlayerSim& sim, const TextTable& texts, const ai::PickupTake& e) {
    const WeaponTable& table = sim.weapon_table();
    const auto text = [&](std::uint32_t id) { return std::string(texts.get(id).value_or(std::string_view())); };
    switch (e.tag) {
        case 0:
            if (sim.multiplayer) return text(table.word_3c(e.weapon));
            return texts.format(PICKUP_WEAPON_TEXT, {text(table.name_text_id(e.weapon))});
        case 1: {
            const std::string count = fmt::format("{}", e.amount & 0xFFFFu);
            const std::string ammo = text(table.ammo_text_id(table.ammo_type(e.weapon)));
            if (sim.multiplayer) return count + " x " + ammo;
            return texts.format(PICKUP_AMMO_TEXT, {count, ammo});
        }
        case 2: return text(0x02000010);
        case 3: return text(0x0200000F);
        case 4: return text(0x0200004A);
        case 5: return e.amount != 0 ? text(e.amount) : std::string();
        case 6: return text(0x02000013);
        default: return {};
    }
}

void pickup_texts(PlayerSim& sim, const TextTable* texts) {
    HudFeed& hud = sim.player.hud;
    const std::vector<ai::PickupTake>& events = sim.drones.pickup_takes;
    if (texts != nullptr) {
        const float ticks = sim.multiplayer ? MATCH_PICKUP_TICKS : PICKUP_TICKS;
        // The event list is read but not emptied here, and the cursor remembers how far it was
        // shown: with a cursor of 3 and five events, events 3 and 4 are new.
        for (std::uint64_t i = hud.pickup_cursor; i < events.size(); ++i) {
            std::string text = pickup_text(sim, *texts, events[i]);
            if (blank(text)) continue;
            HudText line = make_line(std::move(text), ticks, 0, 0);
            if (sim.multiplayer)
                push_message(hud, true, std::move(line));
            else
                hud.pickup_texts.push_back(std::move(line));
        }
    }
    // Moves to the end even without a table, so events passed over now are not shown late. It also
    // follows the list back down if the list has become shorter.
    hud.pickup_cursor = events.size();
}

void status_text(PlayerSim& sim, const TextTable* texts, std::uint32_t id, float ticks) {
    const std::optional<std::string_view> text = text_of(texts, id);
    // An id without text changes nothing, while a text that exists but is blank still dismisses
    // the objective lines below.
    if (!text) return;
    HudFeed& hud = sim.player.hud;
    // The lines are marked as run out, not removed. Ageing takes one from the front each tick, so
    // three queued objectives need three ticks to go.
    for (HudText& line : hud.objective_texts) line.time_left = -1.0f;
    if (!blank(*text)) hud.status_texts.push_back(make_line(std::string(*text), ticks, 0, 0));
}

void level_end(PlayerSim& sim, std::uint32_t level) {
    ai::LevelChangeRequest& pending = sim.drones.level_change;
    // The upper half of the id is its kind: 0x07000012 is a plain level and is requested directly.
    // The end sequence level shares that prefix but takes the path below.
    if (level >> 16 == PLAIN_LEVELS && level != END_SEQUENCE_LEVEL) {
        pending = {1, level};
        return;
    }
    if (level >> 16 == DRIVE_ENDS) {
        drive_handover(sim, level);
        // drive_handover raises a level change itself, so the flag has to be lowered after the
        // call, not before it. The level end is then reported through mission_over alone.
        pending.raised = 0;
    }
    fmt::print(stderr, "[mission] complete → next level {:08x}: the end sequence\n", level);
    sim.player.mission_over = {1, level};
}

void mission_events(PlayerSim& sim, const TextTable* texts) {
    PlayerState& p = sim.player;
    HudFeed& hud = p.hud;
    // The queue is swapped for an empty one first, and the events run in order, so a status event
    // dismisses the objectives queued before it in the same batch but not those after it.
    for (const script::MissionEvent& e : std::exchange(sim.drones.missions.mission_events, {})) {
        switch (e.kind) {
            case 0: {
                const std::optional<std::string_view> found = text_of(texts, e.id);
                if (!found) break;
                std::string text(*found);
                if (e.failed != 0) {
                    const std::string label(text_of(texts, FAILED_LABEL_TEXT).value_or("Fail"));
                    // A failed objective gets the label in front, with "Fail" as the fallback when
                    // the table lacks that text.
                    text = label + ": " + text;
                }
                const std::uint32_t header = e.id == OBJECTIVE_DONE_TEXT ? OBJECTIVE_DONE_TEXT : OBJECTIVE_HEADER;
                HudText line = make_line(std::move(text), static_cast<float>(e.ticks), header, e.id);
                line.failed = e.failed != 0;
                hud.objective_texts.push_back(std::move(line));
                break;
            }
            case 1: hud.view_mode = e.id; break;
            case 2: status_text(sim, texts, STATUS_TEXT_A, STATUS_TICKS_A); break;
            case 3: status_text(sim, texts, STATUS_TEXT_B, STATUS_TICKS_B); break;
            case 5: level_end(sim, e.id); break;
            case 6:
                // Needs both the permission and a non-zero first word. Clearing that word makes a
                // second such event do nothing until it is set again. The retry asks for the level
                // already loaded and drops any earlier handover.
                if (p.retry_permission == 1 && p.retry_word[0] != 0) {
                    p.retry_word[0] = 0;
                    p.retry_word[3] = 0;
                    sim.drones.level_change = {1, sim.drones.level_id};
                    p.handover_flag = 0;
                    p.retry_flag = 1;
                }
                break;
            default: break;
        }
    }
}

void objective_sounds(PlayerSim& sim) {
    std::deque<HudText>& list = sim.player.hud.objective_texts;
    if (list.empty()) return;
    HudText& line = list.front();
    objects::SoundEvents& sounds = sim.drones.sound_events;
    // The first tick in front only marks the line as started; the first sound follows on the next.
    // For a line of 300 ticks the second sound comes when 240 are left, and a line with the done
    // header never plays it.
    if (!line.started) {
        line.started = true;
    } else if (!line.first_sound_done && line.time_left + SOUND_DELAY > line.total) {
        line.first_sound_done = true;
        sounds.play(line.header == OBJECTIVE_DONE_TEXT ? SOUND_OBJECTIVE_DONE : SOUND_OBJECTIVE);
    }
    if (line.first_sound_done && !line.second_sound_done && line.header != OBJECTIVE_DONE_TEXT &&
        line.total - SOUND_DELAY >= line.time_left) {
        line.second_sound_done = true;
        sounds.play(SOUND_OBJECTIVE_SECOND);
    }
}

void ageing(PlayerSim& sim) {
    PlayerState& p = sim.player;
    HudFeed& hud = p.hud;
    age(plain_list(p));
    // While a script text mode is on, these four lists and their fades stand still, and only the
    // plain list chosen by plain_list ages.
    if (p.script_text_mode == 0) {
        age_with_fade(hud.pickup_texts, hud.pickup_alpha, 256.0f, 16.0f);
        age_with_fade(hud.message_stack, hud.message_alpha, 480.0f, 16.0f);
        age_with_fade(hud.objective_texts, hud.objective_alpha, 480.0f, 16.0f);
        age_with_fade(hud.status_texts, hud.status_alpha, 103.0f, 32.0f);
    }
    objective_sounds(sim);
}

}  // namespace

void hud_feed_tick(PlayerSim& sim) {
    PlayerState& p = sim.player;
    item_hints(p);
    if (!sim.multiplayer) mission_marker(sim);
    gadget_meter(sim);
    gadget_effects(sim);
    monitor_check(sim);
    weapon_banner(sim);
    timers(sim);
    scope_sequence(sim);
    // Clearing comes before plain_texts, so old lines go from both lists while texts arriving this
    // tick are kept.
    if (p.clear_texts == 1) {
        p.clear_texts = 0;
        for (std::deque<HudText>& list : p.hud.text_lists) list.clear();
    }
    const TextTable* texts = sim.texts;
    plain_texts(sim, texts);
    stacked_texts(sim, texts);
    match_texts(sim, texts);
    pickup_texts(sim, texts);
    mission_events(sim, texts);
    ageing(sim);
}

void drive_handover(PlayerSim& sim, std::uint32_t level) {
    PlayerState& p = sim.player;
    // Which drive follows which mission end; every other end starts the first drive.
    static constexpr std::array<std::uint32_t, 20> DRIVES = {
        0x09000002,  FIRST_DRIVE, FIRST_DRIVE, 0x09000003,  FIRST_DRIVE, 0x09000004,  FIRST_DRIVE,
        0x09000005,  FIRST_DRIVE, FIRST_DRIVE, FIRST_DRIVE, 0x09000006,  FIRST_DRIVE, FIRST_DRIVE,
        FIRST_DRIVE, 0x09000007,  FIRST_DRIVE, FIRST_DRIVE, FIRST_DRIVE, 0x09000008,
    };
    // The subtraction is unsigned, so a level below the first drive end wraps to a huge index and
    // falls back to the first drive like one past the table. Level 0x0730000B gives index 3 and
    // drive 0x09000003.
    const std::uint32_t i = level - FIRST_DRIVE_END;
    const std::uint32_t drive = i < DRIVES.size() ? DRIVES[i] : FIRST_DRIVE;
    const std::uint8_t b = p.result_flag;
    const script::DriveHandover context =
        script::DriveHandover::make(drive, sim.drones.difficulty, 0, p.mission_block, b);
    // With a result flag of 1 the result is 0 and the fourth field of the drive context 4; with 0
    // they are 1 and 0. The arithmetic expects no other flag value.
    const std::uint32_t result = 1u - b;
    const auto index = static_cast<std::uint8_t>(context.level_number);
    p.drive_context = {std::string(context.map()), p.mission_block,    result,
                       std::uint32_t{b} * 4u,      context.difficulty, index};
    fmt::print(stderr, "[drive] handover: map {:08x} index {} key '{}' → result {} (mission state {}), resume {:08x}\n",
               drive, unsigned{index}, context.map(), result, 3u * result + 3u, END_SEQUENCE_LEVEL);
    sim.drones.level_change = {1, END_SEQUENCE_LEVEL};
    p.handover_flag = 1;
}

// Keeps the order of the pairs and any duplicate values; a key that does not occur gives an empty
// list.
std::vector<std::uint64_t> collect_values_for_key(std::span<const std::pair<std::uint64_t, std::uint64_t>> pairs,
                                                  std::uint64_t key) {
    std::vector<std::uint64_t> out;
    for (const auto& [first, second] : pairs)
        if (first == key) out.push_back(second);
    return out;
}

// Gives one string per byte in the same order, so the result can be indexed like the input, as
// stacked_texts does with its four characters.
std::vector<std::string> one_char_strings(std::span<const std::uint8_t> bytes) {
    std::vector<std::string> out;
    out.reserve(bytes.size());
    for (const std::uint8_t b : bytes) {
        std::string s;
        utf8_append(s, b);
        out.push_back(std::move(s));
    }
    return out;
}

std::optional<ScreenPoint> project_to_screen(const PlayerSim& sim) {
    const Vec3 m = sim.player.marker_point;
    if (m.x == 0.0f && m.y == 0.0f && m.z == 0.0f) return std::nullopt;
    const SlotPoints s = local_slot_points(sim.slot);
    const float pitch = sim.slot.body ? sim.slot.body->pitch : 0.0f;
    const SineCosine h = console_sin_cos(s.heading);
    // Pitch is a fraction of a right angle: 1 looks straight up, -1 straight down.
    const SineCosine a = console_sin_cos(pitch * HALF_PI);
    // The view's axes: forward as the body looks, up, and the screen's right,
    // which is the negated side vector (cos h, 0, -sin h) of the view.
    const Vec3 f{h.sin * a.cos, a.sin, h.cos * a.cos};
    const Vec3 u{-(a.sin * h.sin), a.cos, -(a.sin * h.cos)};
    // With heading and pitch 0 the axes are forward (0, 0, 1), up (0, 1, 0) and right (-1, 0, 0),
    // so a point with a smaller x than the eye appears to the right.
    const Vec3 r{-h.cos, 0.0f, h.sin};
    const Vec3 d{m.x - s.eye.x, m.y - s.eye.y, m.z - s.eye.z};
    const auto dot = [&](Vec3 v) { return (d.x * v.x + d.y * v.y) + d.z * v.z; };
    const float depth = dot(f);
    // Written as a negation so that a NaN depth is refused along with points beside or behind the
    // eye; the division below needs a positive depth.
    if (!(depth > 0.0f)) return std::nullopt;
    const float eased = sim.player.held_view.zoom;
    const float zoom = eased >= 0.001f ? eased : 0.001f;  // NaN too
    // The zoom narrows the field.
    const SineCosine half = console_sin_cos(HALF_FIELD / zoom);
    // This is half the height of the view at the point's depth: at zoom 1 and depth 10 about 5.77,
    // at zoom 2 about 2.68. A point that far above the centre lands at y 0, and one straight ahead
    // at (256, 224). Sideways the 0.75 makes the half-width four thirds of the half-height, so the
    // same distance to the right gives x 448.
    const float spread = depth * (half.sin / half.cos);
    return ScreenPoint{256.0f + (dot(r) / spread) * (256.0f * 0.75f), 224.0f - (dot(u) / spread) * 224.0f};
}

HudFeed::HudFeed() = default;
HudFeed::HudFeed(const HudFeed&) = default;
HudFeed& HudFeed::operator=(const HudFeed&) = default;
HudFeed::HudFeed(HudFeed&&) = default;
HudFeed& HudFeed::operator=(HudFeed&&) noexcept = default;
HudFeed::~HudFeed() = default;

}  // namespace gw::player
