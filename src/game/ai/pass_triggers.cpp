// Pass slots of the guard tick (see tick_passes.hpp); empty until their work is built.
#include "game/ai/tick_passes.hpp"

#include "game/ai/trigger_pass.hpp"
#include "game/world/world.hpp"

namespace gw::ai {

void trigger_calc(Drones& d, const TickArgs& /*a*/) {
    trigger_calc(d.level_id, d.triggers, d.channels, d.trigger_probes, d.previous_shot_traces, d.frame);
}

void apply_use_requests(Drones& d, const TickArgs& /*a*/) { apply_use_requests(d, d.frame); }

void channel_snapshot(Drones& d, const TickArgs& /*a*/) { take_channel_snapshot(d.channel_snapshots, d.channels); }

void after_scripts_head(Drones& d, const TickArgs& a) {
    step_screen_fade(d.screen_fade);
    step_overlay_timer(d.overlay_timer);
    check_script_camera(d, d.script_scene);
    const world::World* world = a.refs.world;
    sync_script_triggers(d.triggers, d.script_scene,
                         [world](std::uint32_t model) -> const std::vector<world::Triangle>* {
                             if (!world) return nullptr;
                             const auto found = world->model_triangles.find(model);
                             return found != world->model_triangles.end() ? &found->second : nullptr;
                         });
    // The script events of the tick run here, between the script triggers and the attached sounds.
    move_attached_sounds(d.sound_attachments, d.script_scene, d.sound_events,
                         [&a](const script::AnimEntity& e) -> std::optional<Vec3> {
                             const std::vector<DynamicPart> parts =
                                 a.refs.player->set_dynamic_parts(a.refs, e.value, e.object_id, e.frames);
                             if (parts.empty()) return std::nullopt;
                             const Mat4& m = parts.front().matrix;
                             return Vec3{m[3][0], m[3][1], m[3][2]};
                         });
}

}  // namespace gw::ai
