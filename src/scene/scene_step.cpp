#include "scene/scene_step.hpp"

#include <utility>
#include <vector>

#include "game/sim/step_tick.hpp"
#include "scene/scene.hpp"

namespace gw::scene {

void Scene::step(sim::TickInput& input, std::uint8_t use_button, std::uint8_t second_button,
                 std::uint8_t exit_button) {
    if (!sim) return;
    sim::step_tick(*sim, sim::TickScene{&cel_graph, cels}, input, use_button, second_button, exit_button);

    std::unique_ptr<GameAudio> audio = std::exchange(sound, nullptr);
    if (!audio) return;
    // The log leaves the scene for the call (a move, not a copy), so whatever
    // the sound system does to the scene's log cannot change what the
    // simulation emitted.
    std::vector<ai::MusicCommand> log = std::move(sim->drones.music_director.commands);
    sim->drones.music_director.commands.clear();
    const std::uint64_t n = log.size();
    // A cursor beyond the log belongs to a log that was replaced (a new level).
    if (audio->music_cursor > n) audio->music_cursor = 0;
    const std::span<const ai::MusicCommand> fresh =
        std::span<const ai::MusicCommand>(log).subspan(static_cast<std::size_t>(audio->music_cursor));
    audio->step(*this, fresh);
    audio->music_cursor = n;
    if (sim) sim->drones.music_director.commands = std::move(log);
    // A sound system placed during the call loses to the one that was stepped.
    sound = std::move(audio);
}

}  // namespace gw::scene
