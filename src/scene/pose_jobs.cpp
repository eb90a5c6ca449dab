#include "scene/pose_jobs.hpp"

#include <cstdlib>

namespace gw::scene {

// Placeholders until the jobs land.
std::optional<PoseJob> pose_job_filter(const FilterContext&, std::uint64_t) { return std::nullopt; }
std::vector<PoseJob> collect_pose_jobs(const FilterContext&) { return {}; }
void ResultCell::set(JobResult) noexcept { std::abort(); }
JobResult ResultCell::take() noexcept { std::abort(); }
void pose_guard_job(const JobContext&, std::uint64_t, std::uint64_t) noexcept { std::abort(); }
std::vector<Mat4> world_skin_matrices(std::span<const Mat4>, const Mat4&) { std::abort(); }

}  // namespace gw::scene
