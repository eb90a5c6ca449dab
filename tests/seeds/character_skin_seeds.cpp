// Inputs are framed as the target reads them: a count of skeletons, (id, bone
// count) pairs, then the skin entry.
#include "seeds/seeds.hpp"
#include "support/level/level_records.hpp"

namespace {

// The count, ids and bone counts take one byte each, so a list of more than 255 skeletons would be
// framed with a wrong count. The skin has no length and runs to the end.
std::vector<std::uint8_t> character_skin_input(std::vector<std::pair<std::uint8_t, std::uint8_t>> skeletons,
                                               const std::vector<std::uint8_t>& skin) {
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(skeletons.size())};
    for (const auto& [id, bones] : skeletons) {
        out.push_back(id);
        out.push_back(bones);
    }
    out.insert(out.end(), skin.begin(), skin.end());
    return out;
}

}  // namespace

GW_SEEDS(character_skin) {
    namespace t = gw::test;
    t::SkinSpec parts;
    parts.skeleton = 2;
    parts.bone_map = {0xFF, 0x80, 0x01};
    parts.part_bones = {{5, 0x05000002}, {6, 0xFFFFFFFF}};
    parts.records = {{{1, 2}, {1, 2, 3, 4, 5, 6, 7}}};
    t::SkinSpec posed;
    posed.skeleton = 7;
    posed.bone_map = {0xFF, 0x00, 0x81, 0x02};
    posed.part_refs = {0x05000010, 0xFFFFFFFF};
    // One pose for each of the four bone_map entries.
    posed.bone_poses = {{1, 0, 0, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 0, 1}, {0, 0, 1, 0, 0, 0, 1}, {1, 1, 1, 0, 0, 0, 1}};
    posed.part_bones = {{1, 0x05000003}};
    // Each list includes the skin's own skeleton, with as many bones as its bone_map has entries:
    // id 2 with 3, id 7 with 4. In the second seed an unrelated id comes first.
    return {
        {"parts", character_skin_input({{2, 3}}, t::skin_entry(parts))},
        {"posed", character_skin_input({{1, 9}, {7, 4}}, t::skin_entry(posed))},
    };
}
