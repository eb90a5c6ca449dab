/*
 * Lists the spheres by which shots can meet the gun cases, walking from each case through its two
 * script objects and their streams to the bound actors, and placing each actor's table sphere with
 * the actor's matrix.
 */
#include "game/shots/gun_case_queries.hpp"

#include "formats/level/records.hpp"
#include "game/script/script_queries.hpp"

namespace gw::script {

std::vector<ai::GunCaseSphere> gun_case_hit_spheres(std::span<const GunCaseView> cases,
                                                    std::span<const ScriptObject> objects, const ScriptScene& scene,
                                                    const std::map<std::uint32_t, ai::SphereRow>* table) {
    std::vector<ai::GunCaseSphere> out;
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const GunCaseView& t = cases[c];
        if (t.removed != 0) continue;
        for (std::uint64_t part = 0; part < 2; ++part) {
            const std::optional<std::uint64_t> index = t.script_objects[part];
            if (!index || *index >= objects.size()) continue;
            const ScriptObject& o = objects[*index];
            // This check must come first: the line after it dereferences the current slot without
            // testing it.
            if (!running(o)) continue;
            const ScriptPlayer& player = *o.slots[o.current & 1];
            for (const StreamState& st : player.streams) {
                // Streams of other roles, unbound entities and entities that are not actors are
                // passed over, so a part may yield several spheres or none.
                if (st.role != ROLE_ACTOR && st.role != ROLE_ANIM) continue;
                if (!st.entity || *st.entity >= scene.entities.size()) continue;
                const ActorEntity* a = scene.entities[*st.entity].get<ActorEntity>();
                if (a == nullptr || table == nullptr) continue;
                const auto row = table->find(a->id);
                if (row == table->end()) continue;
                // The entity index is stored times 64, so entity 3 is recorded as 192.
                out.push_back({c, static_cast<std::uint8_t>(part), t.owner, *st.entity * 64,
                               transform_point(a->matrix, row->second.offset), row->second.radius});
            }
        }
    }
    return out;
}

}  // namespace gw::script
