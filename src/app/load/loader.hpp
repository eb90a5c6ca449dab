// The level load: a disc image and a level name in, the `LoadedLevel` out, in
// ten stages each closed by a mark on the calling thread's stage timeline.
// A failure that ends the load returns its text and nothing else; every
// other failure is printed and the load goes on without the missing part.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/load/loaded_level.hpp"
#include "core/error.hpp"
#include "formats/disc/iso9660.hpp"
#include "formats/level/weapon_assets.hpp"
#include "game/mp/match_start.hpp"
#include "game/objects/level_carry.hpp"
#include "scene/build.hpp"

namespace gw::app {

struct LoadRequest {
    std::filesystem::path image_path;
    std::string level_name;  // a FILES.BIN name such as 07000014.bin
    bool all_instances = false;
    const objects::LevelCarry* carry_over = nullptr;  // the previous level's state; must outlive the call
    bool weapon_models_all = false;
    std::vector<std::uint8_t> weapon_models;  // weapon numbers whose models are merged in
    bool arena = false;
    std::optional<mp::MatchStart> mp_setup;
    std::uint32_t difficulty = 1;
    std::uint64_t scene_word = 0;  // handed unchanged to the scene build's tables
};

// Where a load that asks for weapon models finds the disc's weapon index.
class WeaponIndexSource {
public:
    virtual ~WeaponIndexSource() = default;
    virtual WeaponAssets load(const IsoImage& iso, const std::filesystem::path& image_path) = 0;
};
// The index kept in the user's cache folder while it matches the disc, else
// a scan of the disc written back there.
WeaponIndexSource& disc_weapon_index();

// The ten stages. `clock` times the stages and the scene build's phases.
std::expected<LoadedLevel, Error> load_level(LoadRequest request,
                                             scene::BuildClock& clock = scene::system_build_clock(),
                                             WeaponIndexSource& weapon_index = disc_weapon_index());

// The plain load: every other request field at its default.
std::expected<LoadedLevel, Error> load_level_default(const std::filesystem::path& image_path,
                                                     std::string_view level_name, bool all_instances);

// The level id of a load's level name: its first 8 characters read as
// hexadecimal (either case, a leading "+" skipped and counted), 0 when they
// are not a hexadecimal number; none when the name is shorter than 8
// characters or its eighth character ends inside a multi-byte character.
std::optional<std::uint32_t> load_level_id(std::string_view level_name);

}  // namespace gw::app
