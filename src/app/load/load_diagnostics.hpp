// What a level load prints about the level it has just built when asked:
// the scene's materials, the mesh flags, the animated textures, the batch
// primitives and alpha, the pistol's scripts, and the leaves of one named
// mesh. Nothing here changes the loaded level.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formats/level/level.hpp"
#include "formats/level/sequence.hpp"
#include "scene/scene.hpp"

namespace gw::app {

struct LoadDiagnosticSwitches {
    bool draws = false;                 // GW_DRAWS: set to any valid text
    std::optional<std::string> leaves = std::nullopt;  // GW_LEAVES: a mesh name; read only with `draws`
};

// The two switches as the environment holds them now; read at every load.
LoadDiagnosticSwitches load_diagnostic_switches();

// The lines, in order, for `level` built into `scene`; `restricting` as the
// loader asks the level for its instances. Empty without `draws`.
std::string load_diagnostics_text(const Level& level, const scene::Scene& scene, bool restricting,
                                  const LoadDiagnosticSwitches& switches);

// The same written to standard error with the environment's switches.
void print_load_diagnostics(const Level& level, const scene::Scene& scene, bool restricting);

// A draw record's material key: the layer's name, then the draw state's
// five fields as name=value ("World pass=1 blend=0 zwrite=1 atest=0 fog=1").
std::string material_key(std::uint8_t layer, const scene::DrawState& draw);

// One name per record of a script, in order: its kind and its values
// ("k1 12 419"), which is how the diagnostics name a script's events.
std::vector<std::string> script_flag_names(const SequenceTable& script);

}  // namespace gw::app
