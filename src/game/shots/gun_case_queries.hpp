// The gun cases' hit spheres: the actors their script objects bind, posed by
// the level's sphere table, and the list of active cases.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/script/scene.hpp"
#include "game/script/script_object.hpp"
#include "game/shots/projectile_pass.hpp"

namespace gw::script {

// What the sphere list reads of a gun case.
struct GunCaseView {
    std::uint64_t owner = 0;  // the owner word its script objects carry
    std::uint8_t removed = 0;
    std::array<std::optional<std::uint64_t>, 2> script_objects{};  // its first and second script object
};

// Only actors whose id the table knows give a sphere; removed cases give none.
std::vector<ai::GunCaseSphere> gun_case_hit_spheres(std::span<const GunCaseView> cases,
                                                    std::span<const ScriptObject> objects, const ScriptScene& scene,
                                                    const std::map<std::uint32_t, ai::SphereRow>* table);
// The active cases' ids minus one, in order.
inline std::vector<std::uint64_t> gun_case_list_copy(std::span<const std::uint64_t> active) {
    return {active.begin(), active.end()};
}

}  // namespace gw::script
