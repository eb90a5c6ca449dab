// A cast of animated characters on the kit's assets: skeletons of 3, 6, 20 and
// 60 bones, each with its skin, a set of sequences that animate all, half, a
// quarter or none of it, and five animation scripts that combine them.
//
//   const kit::AnimKit cast = kit::character_cast();
//   cast.scripts().at(kit::cast_script(20, kit::CastScript::Layered))
#pragma once

#include <array>
#include <cstdint>

#include "support/game/kit/anim_kit.hpp"

namespace gw::test::kit {

inline constexpr std::array<std::uint8_t, 4> CAST_BONES = {3, 6, 20, 60};

enum class CastSequence : std::uint32_t {
    Full,        // made for the skeleton, every channel (12 frames)
    Half,        // made for the skeleton, channels for the first half of the bones (9 frames)
    Quarter,     // the first quarter, rounded up (15 frames)
    Other,       // made for another skeleton (id 99), every channel (7 frames)
    Flagged,     // as Full, with flags bit 0x08 (6 frames)
    ShortOther,  // another skeleton, too few channels (5 frames)
    FullB,       // as Full with other values (10 frames)
};

enum class CastScript : std::uint32_t {
    Walk,     // Full over frames 1-12
    Layered,  // Full 1-20, Half from 4, Quarter from 6
    Ended,    // Full 1-5 then Half from 8: the base's range has ended
    Mixed,    // Flagged, Other, Half, with a sound and an action event between them
    Ties,     // Full and FullB both 1-30, then an event
};
inline constexpr std::array<CastScript, 5> CAST_SCRIPTS = {CastScript::Walk, CastScript::Layered, CastScript::Ended,
                                                           CastScript::Mixed, CastScript::Ties};

std::uint32_t cast_sequence(std::uint8_t bones, CastSequence which);
std::uint32_t cast_script(std::uint8_t bones, CastScript which);
std::uint32_t cast_skin(std::uint8_t bones);

// Small channel values (at most about 0.45), so that each rotation has w > 0;
// every sequence number gives different values.
ChannelRule cast_rule(std::uint32_t number);

AnimKit character_cast();

}  // namespace gw::test::kit
