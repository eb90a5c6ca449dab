// The per-state code of the later state families: civilians, paths, posts and
// idle states; warnings, giving up, doors and AI points; the line; hearing and
// close quarters. Each answers none for a state that is not its own, so the
// state table chains them after the calm states.
#pragma once

#include <cstdint>
#include <optional>

#include "core/rng.hpp"
#include "game/ai/states/states.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai {

std::optional<bool> civilian_state_code(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now,
                                        DroneState s, DroneMsg m);
std::optional<bool> warning_state_code(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now,
                                       DroneState s, DroneMsg m);
std::optional<bool> line_state_code(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now,
                                    DroneState s, DroneMsg m);
std::optional<bool> close_state_code(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now,
                                     DroneState s, DroneMsg m);

// The four families above, picked by `state_owner`.
std::optional<bool> family_state_code(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now,
                                      DroneState s, DroneMsg m);

}  // namespace gw::ai
