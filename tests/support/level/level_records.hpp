// Builders of the record payloads of a level: placements, record tables,
// skeletons, AI paths, cut-scene scripts and skins. Each returns the bytes a
// block payload or archive entry holds, laid out as the game stores them.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/le_writer.hpp"

namespace gw::test {

struct PlacementSpec {
    std::uint16_t entity_index = 0;
    std::uint16_t id16 = 0;
    std::int32_t entity_id = -1;
    std::uint32_t kind_word = 0;
    std::array<float, 3> position{};
    std::array<float, 3> angles{};
    std::array<float, 4> orientation{0, 0, 0, 1};
    std::array<float, 3> scale{1, 1, 1};
    std::uint32_t key_path_word = 0, key_path_index = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> params{};
    std::optional<std::uint32_t> count_override{};  // a parameter count other than params.size()
};
// A kind-26 payload: the records back to back.
std::vector<std::uint8_t> placements_payload(const std::vector<PlacementSpec>& placements);

struct MapSoundSpec { std::uint32_t sound = 0; std::array<float, 6> values{}; };
std::vector<std::uint8_t> map_sounds_payload(const std::vector<MapSoundSpec>& sounds, std::optional<std::uint32_t> count = {});

struct LightSpec { std::array<float, 3> position{}; float squared_radius = 1; std::array<float, 3> colour{}; };
std::vector<std::uint8_t> lights_payload(const std::vector<LightSpec>& lights, std::optional<std::uint32_t> count = {});

std::vector<std::uint8_t> entity_refs_payload(const std::vector<std::int32_t>& refs);

struct PortalSpec {
    std::array<std::array<float, 3>, 4> corners{};
    std::uint16_t cel_a = 0, cel_b = 0, aux = 0;
};
std::vector<std::uint8_t> portals_payload(const std::vector<PortalSpec>& portals);

struct PointSpec { std::array<float, 3> xyz{}; std::uint32_t word = 0; float value = 0; };
struct PointSetSpec {
    std::uint32_t type_word = 4;
    std::uint32_t word1 = 0, link1 = 0, link2 = 0;
    std::uint16_t short1 = 0, short2 = 0;
    std::array<float, 10> values{};
    std::vector<PointSpec> points{};
};
std::vector<std::uint8_t> point_sets_payload(const std::vector<PointSetSpec>& sets, std::optional<std::uint32_t> count = {});

struct SkeletonSpec {
    std::uint16_t id = 0;
    std::vector<std::array<float, 3>> points{};
    std::uint32_t word1 = 0, word2 = 0, word3 = 0;
};
std::vector<std::uint8_t> skeleton_entry(const SkeletonSpec& skeleton);

struct AiNodeSpec { std::vector<std::uint32_t> values{}; std::array<float, 3> position{}; };
struct AiPathSpec {
    std::string name{};
    std::uint32_t flags = 0;  // bit 0: 32-byte nodes and 20-byte links
    std::array<std::uint32_t, 8> words{};
    std::vector<std::uint8_t> extra{};
    std::vector<AiNodeSpec> nodes{};  // values: ten (or two with bit 0), missing ones written as 0
    std::vector<std::pair<std::uint16_t, std::uint16_t>> links{};
};
std::vector<std::uint8_t> ai_paths_payload(const std::vector<AiPathSpec>& paths, std::uint32_t version = 8);

struct NisStreamSpec { std::uint16_t param_a = 0, param_b = 0; std::vector<std::uint8_t> code{}; };
struct NisKeySpec {
    std::array<float, 9> values{};
    std::array<std::uint8_t, 4> tag{};
    float extra = 0, time = 0;
};
struct NisScriptSpec {
    std::uint16_t flag = 0, loop_start = 0, end_time = 0;
    std::vector<NisStreamSpec> streams{};
    std::optional<std::uint16_t> stream_count{};  // a stream count other than streams.size()
    std::vector<NisKeySpec> keys{};
    std::uint32_t gap = 0;  // bytes between the key header and the first key
};
std::vector<std::uint8_t> nis_script_entry(const NisScriptSpec& script);
// Appends an object instruction naming object `id`, with no list, to a stream's code.
void append_name_object(std::vector<std::uint8_t>& code, std::uint32_t id);

struct SkinSpec {
    std::uint32_t id = 0x05000001;
    std::array<float, 3> vector{1, 1, 1};
    std::uint8_t extra = 0;
    std::uint8_t skeleton = 0;
    std::vector<std::uint8_t> bone_map{};  // as many bytes as the skeleton has bones
    std::vector<std::pair<std::uint8_t, std::uint32_t>> part_bones{};
    std::vector<std::uint32_t> part_refs{};
    std::vector<std::array<float, 7>> bone_poses{};  // written only when part_refs is not empty
    std::vector<std::pair<std::array<std::uint32_t, 2>, std::array<float, 7>>> records{};
};
std::vector<std::uint8_t> skin_entry(const SkinSpec& skin);

}  // namespace gw::test
