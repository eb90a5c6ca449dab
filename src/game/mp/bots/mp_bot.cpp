/*
 * Builds a fresh bot record from a profile, a slot and an eye pose, and draws its combat ranges.
 * Creation takes the ranges first, from the caller's generator, then sets the fields that need a
 * start value of their own; the rest keep their member initialisers. Health, team and inventory
 * are among those, so a new bot has none of them filled in yet.
 */
#include "game/mp/bots/mp_bot.hpp"

#include <limits>

namespace gw::mp {

const std::array<BotProfile, 4> BUILT_IN_PROFILES = {{
    {{0x01, 0x00, 0x04, 0x00, 0x96, 0x00, 0x02, 0x96, 0x32, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x06, 0x00}},
    {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00}},
    {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00}},
    {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x00}},
}};

AimRanges bot_aim_params(Rng& rng, std::uint32_t kind) {
    // Products and the inner sum round toward zero; the base values are added
    // with ordinary rounding, as the console's code does.
    AimRanges r;
    r.a = 4.0f;
    // Drawn ahead of u2 for every kind; swapping the two draws would change both ranges for the
    // same generator state.
    const float u1 = rng.next_unit();
    switch (kind) {
        case 1:
        case 2: {
            const float u2 = rng.next_unit();
            r.b = 12.0f + rtz_mul(3.0f, u1);
            // The upper range builds on the lower one plus 1: with u1 = u2 = 0.5, b is 13.5 and c
            // is 14.5 + 1.5 = 16.
            r.c = rtz_add(1.0f, r.b) + rtz_mul(3.0f, u2);
            break;
        }
        case 3: {
            const float u2 = rng.next_unit();
            r.b = 25.0f + rtz_mul(6.0f, u1);
            r.c = 100.0f + rtz_mul(6.0f, u2);
            break;
        }
        // c is fixed here, so there is no second draw and kind 4 leaves the generator one draw
        // behind the other kinds.
        case 4:
            r.b = 75.0f + rtz_mul(8.0f, u1);
            r.c = 1000.0f;
            break;
        default: {
            const float u2 = rng.next_unit();
            r.b = 12.0f + rtz_mul(4.0f, u1);
            r.c = rtz_add(1.0f, r.b) + rtz_mul(4.0f, u2);
            break;
        }
    }
    rng.step();
    return r;
}

MpBot MpBot::create(const BotProfile& profile, std::uint32_t slot, Vec3 eye, float yaw, std::uint32_t kind, Rng& rng) {
    MpBot bot;
    bot.ranges = bot_aim_params(rng, kind);
    bot.ranges_copy = bot.ranges;

    bot.goals[1].number = 1;
    bot.round_figure = 1.0f;
    bot.max_round_figure = 1.0f;
    const std::array<std::uint8_t, 18>& b = profile.bytes;
    bot.perk = b[12];
    bot.regen_tick = (bot.perk & 0x10) != 0 ? 60 : 0;
    bot.unseen = 0xFFFFFFFFu;
    // Any finite time is later than this, and no finite distance exceeds the one below, so a first
    // real sighting compares as newer and no farther.
    bot.sighting_time = -std::numeric_limits<float>::infinity();
    bot.opponent_distance = std::numeric_limits<float>::max();
    bot.memory_skill = b[0];
    bot.aim_skill = b[2];
    bot.profile_health = profile.health();
    bot.size = b[6];
    bot.profile_byte = b[8];
    bot.weapon_choice = b[10];
    bot.role = b[11];
    bot.character = profile.character();
    bot.goal_check = 0xFFFF;
    bot.slot_word = static_cast<std::uint16_t>(slot);
    // Stands until the caller stores the bot's real place in the list.
    bot.list_position = static_cast<std::uint16_t>((slot - 4u) & 0xFFu);
    // This plain clip is what a new bot fights with: `weapon_logic` stays false until the
    // inventory's `ready` becomes 1.
    bot.clip = 12;
    bot.weapon_review = 2;
    // 0 would name the first goal, so having no goal needs a value outside 0 and 1.
    bot.current_goal = 0xFF;

    // No floor probe: the body stands where the eye point says.
    const Vec3 feet{eye.x, eye.y - EYE_RAISE, eye.z};
    bot.body.position = bot.body.spawn_position = bot.body.previous_position = feet;
    // Heading and yaw turn in opposite senses, a quarter turn apart: yaw 0 gives heading π/2, and
    // yaw π/2 gives 0.
    bot.body.heading = HALF_PI - yaw;

    bot.aim_factor = 1.0f;
    bot.burst_interval = 6;
    bot.burst_count = 1;
    bot.pickup_claim = ~std::uint64_t{0};
    bot.stuck_point = feet;
    bot.position = eye;
    bot.yaw = yaw;
    bot.brain_state = 0xC3;
    bot.request_pending = 1;
    bot.requested_state = 0xF9;
    bot.slot = slot;
    return bot;
}

MpBot::MpBot() = default;
MpBot::MpBot(const MpBot&) = default;
MpBot& MpBot::operator=(const MpBot&) = default;
// Being noexcept lets a std::vector of bots move its records when it grows instead of copying all
// their lists.
MpBot::MpBot(MpBot&&) noexcept = default;
MpBot& MpBot::operator=(MpBot&&) noexcept = default;
MpBot::~MpBot() = default;

}  // namespace gw::mp
