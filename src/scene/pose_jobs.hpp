// The guards' pose jobs: which characters become jobs, one job turning a
// guard into its pose, and the optional world-space skin matrices.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "scene/frame_state.hpp"
#include "scene/pose_step.hpp"

namespace gw::anim {
struct PoseAssets;
}

namespace gw::scene {

struct Scene;

// (character index, guard index).
struct PoseJob {
    std::uint64_t character = 0;
    std::uint64_t guard = 0;
    bool operator==(const PoseJob&) const = default;
};

// What the job filter reads: the frame's switches (the scene, the view,
// the palette flag and the browse values).
using FilterContext = FrameSwitches;

// The job of character i, or none.
std::optional<PoseJob> pose_job_filter(const FilterContext& context, std::uint64_t i);
// The jobs of every character in list order.
std::vector<PoseJob> collect_pose_jobs(const FilterContext& context);
// Whether a frame of the scene can hand the pose pool any job: some character
// has a guard. Worth waking the workers ahead of its posing only then.
bool may_post_pose_jobs(const Scene& scene);

// What one job leaves: the pose (or the no-pose state) and, when asked, the
// world-space skin matrices.
struct JobResult {
    CharPose pose;
    std::optional<std::vector<Mat4>> world_skin;
};

// A cell written once: the first set wins, a later one is dropped. Any
// thread may set it; it is read only once the pool has returned.
class ResultCell {
public:
    void set(JobResult value) noexcept;
    bool has_value() const noexcept { return ready_.load(std::memory_order_acquire); }
    // The value, moved out; only after the pool has returned and only when
    // `has_value`.
    JobResult take() noexcept;

private:
    std::atomic<bool> claimed_{false};
    std::atomic<bool> ready_{false};
    JobResult value_;
};

// What a job sees, all by reference.
struct JobContext {
    std::span<const PoseJob> jobs;
    const Scene* scene = nullptr;
    const anim::PoseAssets* assets = nullptr;
    bool no_memo = false;  // GW_NO_DRONE_MEMO: sample without the caches
    bool want_skin_out = false;
    std::span<ResultCell> cells;
};

// Job k on pool slot s: sets cell k.
void pose_guard_job(const JobContext& context, std::uint64_t k, std::uint64_t slot) noexcept;

// S · root for every skin matrix S, in the console's arithmetic.
std::vector<Mat4> world_skin_matrices(std::span<const Mat4> skin, const Mat4& root);

// The guards' poses of one frame: with a simulation and the browse switch's
// low byte 0, every job of `collect_pose_jobs` runs on the pose pool and its
// pose lands in the slot of its character. The slots are empty when no job
// ran, else one per scene character. `skin_out`, when given, is extended to
// the character count (never shortened) and receives each posed job's
// world-space skin matrices at its character index.
std::vector<GuardPoseSlot> pose_guards_on_pool(const FrameSwitches& frame, SkinOut* skin_out);

}  // namespace gw::scene
