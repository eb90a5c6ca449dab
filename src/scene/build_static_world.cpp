// Phase b4 of the build: the static world's meshes cut into the batch map by
// their plan, the marker points kept and the GW_COLL report printed.
#include <cstdio>

#include <fmt/core.h>

#include "core/switches.hpp"
#include "scene/scene_builder.hpp"
#include "scene/static_world_plan.hpp"

namespace gw::scene {

void SceneBuilder::static_world() {
    // Read once per load; GW_HIDE is read anew at each instance the plan asks about.
    const bool collision_report_on = switch_present("GW_COLL");
    StaticWorldPlan plan =
        plan_static_world(level_, mesh_instances_, scene_.cel_graph, scene_.cels, flagged_only_, collision_report_on,
                          [] { return HidePatterns::from_environment(); }, &zone_index_);
    for (const std::string& line : plan.collision_report) fmt::print(stderr, "{}\n", line);
    if (!plan.collision_report.empty()) std::fflush(stderr);
    scene_.marker_points = std::move(plan.marker_points);
    for (const StaticDraw& draw : plan.draws) {
        const MeshInstance& instance = mesh_instances_[draw.instance];
        batches_.add_mesh(level_.parts, instance.mesh_ref(), 2,
                          AddMeshOptions{.bounds = &scene_.bounds,
                                         .colour_scale = draw.tint,
                                         .zones = scene_.cels,
                                         .zone_index = &zone_index_,
                                         .room_zone = draw.room_zone,
                                         .cel = draw.cel});
    }
}

}  // namespace gw::scene
