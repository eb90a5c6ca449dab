/*
 * Derives every id in the cast from a bone count and an enum value, so a test can name an asset
 * without searching for it. character_cast() adds, for each count in CAST_BONES, a skeleton and
 * its skin, then the sequences, then the scripts that name those sequences by number. The lookups
 * and the building share the same numbering functions, which keeps the two in step.
 */
#include "support/game/kit/characters.hpp"

namespace gw::test::kit {
namespace {

// Must stay out of CAST_BONES, since a cast skeleton's id is its bone count.
constexpr std::uint8_t OTHER_SKELETON = 99;

// Sixteen numbers per bone count keep the characters apart as long as CastSequence has at most 16
// values: 20 bones and Half give 20 * 16 + 1 = 321, so the id is 0x04000141.
std::uint32_t sequence_number(std::uint8_t bones, CastSequence which) {
    return std::uint32_t{bones} * 16 + static_cast<std::uint32_t>(which);
}

}  // namespace

std::uint32_t cast_sequence(std::uint8_t bones, CastSequence which) {
    return SEQUENCE_ID_BASE | sequence_number(bones, which);
}

std::uint32_t cast_script(std::uint8_t bones, CastScript which) {
    return 0x06000000u | (std::uint32_t{bones} * 16 + static_cast<std::uint32_t>(which));
}

std::uint32_t cast_skin(std::uint8_t bones) { return 0x05000000u | bones; }

ChannelRule cast_rule(std::uint32_t number) {
    // The 16-number stride is a multiple of 8, so for cast sequences the remainder is the
    // CastSequence value itself. Number 321 gives offset 0.02, and channel 4 at frame 2 then holds
    // 0.02 + 0.002 + 0.01 = 0.032.
    const float offset = static_cast<float>(number % 8) * 0.02f;
    return [offset](std::uint32_t c, std::uint32_t f) {
        return offset + static_cast<float>(c % 256) * 0.0005f + static_cast<float>(f % 40) * 0.005f;
    };
}

AnimKit character_cast() {
    AnimKit k;
    for (const std::uint8_t bones : CAST_BONES) {
        const SkeletonDesc body = character_skeleton(bones);
        SkinDesc skin = chain_skin(cast_skin(bones), body);
        if (bones == 6) skin.scale = {1.0f, 1.5f, 0.5f};
        k.skeleton(body).skin(skin);

        auto demand = [&](std::uint8_t n) { return channel_count(body, n); };
        const std::uint32_t full = channel_count(body);
        auto add = [&](CastSequence which, std::uint16_t frames, std::uint8_t skeleton, std::uint32_t channels,
                       std::uint8_t flags = 0) {
            const std::uint32_t number = sequence_number(bones, which);
            k.sequence({.number = number,
                        .frame_count = frames,
                        .skeleton = skeleton,
                        .looping = flags,
                        .channels = channels,
                        .rule = cast_rule(number)});
        };
        add(CastSequence::Full, 12, bones, full);
        add(CastSequence::Half, 9, bones, demand(static_cast<std::uint8_t>(bones / 2)));
        // Adding 3 rounds the quarter up, so even 3 bones keep one: 3, 6, 20 and 60 give 1, 2, 5
        // and 15.
        add(CastSequence::Quarter, 15, bones, demand(static_cast<std::uint8_t>((bones + 3) / 4)));
        add(CastSequence::Other, 7, OTHER_SKELETON, full);
        add(CastSequence::Flagged, 6, bones, full, 0x08);
        add(CastSequence::ShortOther, 5, OTHER_SKELETON, full - 1);
        add(CastSequence::FullB, 10, bones, full);

        auto step = [&](std::uint16_t start, std::uint16_t end, CastSequence which) {
            return sequence_step(start, end, static_cast<std::uint16_t>(sequence_number(bones, which)));
        };
        auto script = [&](CastScript which, std::vector<ScriptStep> steps) {
            k.script({.id = cast_script(bones, which), .length = 40, .steps = std::move(steps)});
        };
        script(CastScript::Walk, {step(1, 12, CastSequence::Full)});
        script(CastScript::Layered,
               {step(1, 20, CastSequence::Full), step(4, 10, CastSequence::Half), step(6, 30, CastSequence::Quarter)});
        // Frames 6 and 7 lie in neither step's range.
        script(CastScript::Ended, {step(1, 5, CastSequence::Full), step(8, 20, CastSequence::Half)});
        // The last step starts at frame 2, after one that starts at 5, so the list is deliberately
        // not in order of start frame.
        script(CastScript::Mixed,
               {step(1, 40, CastSequence::Flagged), sound_event(2, 17), step(3, 40, CastSequence::Other),
                action_event(4, 9, {1, 2}), step(5, 40, CastSequence::Half), step(2, 40, CastSequence::ShortOther)});
        script(CastScript::Ties,
               {step(1, 30, CastSequence::Full), step(1, 30, CastSequence::FullB), sound_event(3, 4)});
    }
    return k;
}

}  // namespace gw::test::kit
