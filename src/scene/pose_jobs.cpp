/*
 * Poses one frame's guards in parallel. The calling thread filters the characters into a job list,
 * the pool runs pose_guard_job once per job, and the caller then moves the results into slots
 * indexed by character. Job k writes only cell k, so the jobs share no output, and the pose caches
 * they use are locked. The jobs, assets view and cells are locals of pose_guards_on_pool and must
 * stay in place until the pool returns.
 */
#include "scene/pose_jobs.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include <fmt/core.h>

#include "core/profiler.hpp"
#include "core/switches.hpp"
#include "game/anim/anim_set.hpp"
#include "scene/pose_pool.hpp"
#include "scene/posing.hpp"
#include "scene/scene.hpp"
#include "scene/visibility.hpp"

namespace gw::scene {

// Without the palette flag every character that has a guard becomes a job. With it, the whole
// browse value picks the test, whereas pose_guards_on_pool looks at its low byte only: 256 passes
// there and still takes the actor branch here.
std::optional<PoseJob> pose_job_filter(const FilterContext& context, std::uint64_t i) {
    const Scene& scene = *context.scene;
    // The character-to-guard table belongs to the simulation: without one no
    // character has a guard.
    if (!scene.sim) return std::nullopt;
    const sim::Sim& sim = *scene.sim;
    const std::optional<std::uint64_t>& guard =
        sim.character_guards[checked_index(i, sim.character_guards.size(), "character-to-guard table")];
    if (!guard) return std::nullopt;
    if (context.palette) {
        if (context.browse == 0) {
            if (character_hidden(scene, i, context.view)) return std::nullopt;
        } else {
            const SkinnedModel& character =
                scene.skinned_models[checked_index(i, scene.skinned_models.size(), "character list")];
            // Only characters with actor flag 1 are put to the cut-scene test; the others become
            // jobs whatever the cut-scene does.
            if (character.actor_flag() == 1 &&
                !cutscene_actor_poses(sim, character.actor_key(), character.actor_sub_key(), character.character_id()))
                return std::nullopt;
        }
    }
    return PoseJob{i, *guard};
}

std::vector<PoseJob> collect_pose_jobs(const FilterContext& context) {
    std::vector<PoseJob> jobs;
    jobs.reserve(4);
    const std::size_t count = context.scene->skinned_models.size();
    // Each index is visited once, so no two jobs share a character and no pose later overwrites
    // another in the slots.
    for (std::uint64_t i = 0; i < count; ++i)
        if (std::optional<PoseJob> job = pose_job_filter(context, i)) jobs.push_back(*job);
    return jobs;
}

// Looks at the guard table alone, so it can answer true for a frame in which the filter then
// rejects every character.
bool may_post_pose_jobs(const Scene& scene) {
    return scene.sim && std::ranges::any_of(scene.sim->character_guards,
                                            [](const std::optional<std::uint64_t>& g) { return g.has_value(); });
}

// Two flags are needed because claimed_ turns true before the value is in place; a reader going by
// it could see a half-written result.
void ResultCell::set(JobResult value) noexcept {
    // Whoever claims the cell first writes it; `ready_` publishes the write.
    if (claimed_.exchange(true, std::memory_order_acq_rel)) return;
    value_ = std::move(value);
    ready_.store(true, std::memory_order_release);
}

// Leaves ready_ set, so has_value stays true afterwards although the value is gone; take each cell
// once.
JobResult ResultCell::take() noexcept { return std::move(value_); }

// Being noexcept, an exception thrown while posing ends the process here instead of unwinding into
// the pool's loop.
void pose_guard_job(const JobContext& context, std::uint64_t k, std::uint64_t slot) noexcept {
    const PoseJob& job = context.jobs[checked_index(k, context.jobs.size(), "pose jobs")];
    const Scene& scene = *context.scene;
    const SkinnedModel& character =
        scene.skinned_models[checked_index(job.character, scene.skinned_models.size(), "character list")];
    const std::span<const objects::Drone> guards =
        scene.sim ? std::span<const objects::Drone>(scene.sim->drones.guards) : std::span<const objects::Drone>();
    const objects::Drone& guard = guards[checked_index(job.guard, guards.size(), "guard list")];

    JobResult result;
    if (context.no_memo) {
        result.pose = pose_guard(guard, *context.assets, character, nullptr);
    } else {
        // Each pool slot has its own cache, so the lock is normally free; it
        // makes sure of that should two threads ever share a slot.
        PoseCache& cache = scene.pose_caches.slot(slot);
        const std::lock_guard lock(cache.lock);
        result.pose = pose_guard(guard, *context.assets, character, &cache.cache);
    }
    // Without a skin the result stays none, and the caller then leaves that character's entry in
    // skin_out as it was.
    if (context.want_skin_out && result.pose.skin)
        result.world_skin = world_skin_matrices(*result.pose.skin, result.pose.root);
    context.cells[checked_index(k, context.cells.size(), "result cells")].set(std::move(result));
}

std::vector<Mat4> world_skin_matrices(std::span<const Mat4> skin, const Mat4& root) {
    std::vector<Mat4> out;
    out.reserve(skin.size());
    // The order of the operands matters: the skin matrix comes first and the root second, and
    // swapping them gives a different transform.
    for (const Mat4& s : skin) out.push_back(console_mat4_mul(s, root));
    return out;
}

std::vector<GuardPoseSlot> pose_guards_on_pool(const FrameSwitches& frame, SkinOut* skin_out) {
    const Scene& scene = *frame.scene;
    if (!scene.sim || (frame.browse & 0xFF) != 0) return {};
    ProfScope scope("fs: drone pose");
    const std::vector<PoseJob> jobs = collect_pose_jobs(frame);
    // Sampling without the caches, to compare against them; read once.
    std::vector<ResultCell> cells(jobs.size());
    const anim::PoseAssets assets = scene.sim->assets.view();
    // Refers to the locals above without copying them. The cells were created at their final count
    // because their atomics make them impossible to move, so that vector cannot grow later.
    const JobContext context{jobs, &scene, &assets, no_drone_memo(), skin_out != nullptr, cells};
    auto job = [&context](std::uint64_t k, std::uint64_t slot) noexcept { pose_guard_job(context, k, slot); };
    PosePool::run(jobs.size(), job);

    const std::size_t count = scene.skinned_models.size();
    std::vector<GuardPoseSlot> slots;
    // With three characters and jobs for 0 and 2 there are three slots, and slot 1 keeps its
    // default. Without jobs the loop below does not run, so the empty list is never indexed.
    if (!jobs.empty()) slots.resize(count);
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        // The pool runs every index, so an empty cell is a broken pool.
        if (!cells[k].has_value()) {
            fmt::print(stderr, "every pose item ran\n");
            std::fflush(stderr);
            std::abort();
        }
        JobResult result = cells[k].take();
        const std::size_t c = checked_index(jobs[k].character, count, "character list");
        if (skin_out != nullptr && result.world_skin) {
            // Only grows: a list of 5 stays at 5 for 3 characters, and entries of characters not
            // posed this frame keep their earlier contents.
            if (skin_out->size() < count) skin_out->resize(count);
            (*skin_out)[c] = std::move(result.world_skin);
        }
        slots[c] = std::move(result.pose);
    }
    return slots;
}

}  // namespace gw::scene
