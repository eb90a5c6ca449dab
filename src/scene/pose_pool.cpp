#include "scene/pose_pool.hpp"

namespace gw::scene {

// Placeholder until the workers land: the caller runs every index.
void PosePool::run(std::uint64_t count, JobFn job, void* context) {
    for (std::uint64_t i = 0; i < count; ++i) job(context, i, 0);
}
std::uint64_t PosePool::workers() { return 0; }
std::uint64_t pose_worker_count(std::optional<std::string_view>, std::optional<std::size_t>) { return 0; }

}  // namespace gw::scene
