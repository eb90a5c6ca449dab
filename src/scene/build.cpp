#include "scene/build.hpp"

#include "core/profiler.hpp"
#include "scene/scene.hpp"

namespace gw::scene {

namespace {
class SystemClock final : public BuildClock {
public:
    std::int64_t now_ns() override { return ProfScope::now_ns(); }
};
}  // namespace

BuildClock& system_build_clock() {
    static SystemClock clock;
    return clock;
}

void mark_load_stage(LoadTimeline& timeline, std::string label, std::int64_t start_ns, std::int64_t now_ns) {
    timeline.entries.emplace_back(std::move(label), static_cast<double>(now_ns - start_ns) / 1e9);
}

Scene Scene::build(const Level&, bool, const std::map<std::uint8_t, Skeleton>&, const sim::AnimBanks& anim_banks,
                   const sim::SceneBuildTables*, std::uint32_t, const mp::MatchStart*, LoadTimeline&, BuildClock&) {
    Scene scene;
    scene.anim_banks = anim_banks;
    return scene;
}

}  // namespace gw::scene
