/*
 * Carries player state between levels and answers small look-ups for the loader. The mission table
 * is flattened once into a progress list, and a second static map gives each level id its position
 * there. The restart code uses the order and item counts of that list to find its flags, while the
 * skin carrier search compares positions in it. The cursor functions keep no state of their own:
 * the caller holds the cursor, and passing it back resumes the walk just after the last result.
 */
#include "app/load/load_records.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

#include "core/number_text.hpp"
#include "core/text.hpp"
#include "game/mission/mission.hpp"

namespace gw::app {
namespace {

constexpr float LEAST_RESTART_HEALTH = 50.0f;
constexpr std::uint32_t MISSION_RECORD_LEVEL = 0x0700000A;
// The copy covers bytes 8 to 15, so the level's record must hold at least 16 bytes before it is
// read.
constexpr std::size_t MISSION_RECORD_AT = 8;  // the record's third 32-bit field
constexpr std::size_t MISSION_RECORD_LEN = 8;
constexpr std::size_t SLOT_COUNT = 16;
constexpr std::uint32_t DEFAULT_CHARACTER_MODEL = 0x05000089;
constexpr std::string_view ALWAYS_CARRIER = "07000048.bin";
constexpr std::uint32_t ZOOM_BIT = 1u << 6;

std::vector<ProgressEntry> build_progress_list() {
    std::vector<ProgressEntry> list;
    list.reserve(script::MISSION_STAGES.size());
    for (const script::MissionStage& stage : script::MISSION_STAGES) {
        ProgressEntry entry{stage.level, stage.mission, stage.stage, {}};
        for (const script::Objective& objective : stage.objectives) entry.item_defaults.push_back(objective.start_value);
        list.push_back(std::move(entry));
    }
    return list;
}

// Built on first use and unchanged afterwards, so spans and positions taken from it stay valid
// until the program's statics are destroyed.
const std::vector<ProgressEntry>& progress_list() {
    static const std::vector<ProgressEntry> list = build_progress_list();
    return list;
}

const std::unordered_map<std::uint32_t, std::size_t>& progress_positions() {
    static const std::unordered_map<std::uint32_t, std::size_t> positions = [] {
        std::unordered_map<std::uint32_t, std::size_t> out;
        const std::vector<ProgressEntry>& list = progress_list();
        // try_emplace keeps the first position if a level id occurs twice in the list.
        for (std::size_t i = 0; i < list.size(); ++i) out.try_emplace(list[i].level, i);
        return out;
    }();
    return positions;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The stage's items reset to their start flags, for every entry of the
// record's mission at or after its tier. Flags past the end of a shorter
// record are not there to write.
void reset_mission_flags(CarriedIds& ids, std::span<const ProgressEntry> progress) {
    // Offset of the current entry's first flag. It advances for skipped entries too, since the
    // flags of all entries lie end to end: after entries with 3 and 2 items, the third entry's
    // flags start at 5.
    std::size_t base = 0;
    for (const ProgressEntry& entry : progress) {
        if (entry.mission == ids.mission && entry.tier >= ids.tier)
            for (std::size_t k = 0; k < entry.item_defaults.size(); ++k)
                if (base + k < ids.flags.size()) ids.flags[base + k] = entry.item_defaults[k] != 0 ? 1 : 0;
        base += entry.item_defaults.size();
    }
}

template <class T>
void zero_all(std::vector<T>& list) {
    std::fill(list.begin(), list.end(), T{});
}

}  // namespace

std::span<const ProgressEntry> mission_progress_list() { return progress_list(); }

std::optional<std::size_t> progress_position(std::uint32_t level_id) {
    const auto& positions = progress_positions();
    const auto found = positions.find(level_id);
    if (found == positions.end()) return std::nullopt;
    return found->second;
}

// "07000048.bin" gives 0x07000048; whatever follows the eighth character is ignored. With a
// leading "+", only seven digits are left to read, so "+7000048" gives the same id.
std::optional<std::uint32_t> level_id_of_name(std::string_view name) {
    if (name.size() < 8) return std::nullopt;
    std::uint32_t id = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        if (i == 0 && name[0] == '+') continue;
        const int d = hex_digit(name[i]);
        if (d < 0) return std::nullopt;
        id = id << 4 | static_cast<std::uint32_t>(d);
    }
    return id;
}

// Picks the base state first, then replaces its id list, then patches the mission record. The
// mission flag comes from the chosen base, and it decides whether that last step runs.
CarriedState CarriedState::from_stored(const std::optional<CarriedState>& stored, const CarriedState& current,
                                       const CarryLevelView& level, std::span<const ProgressEntry> progress) {
    CarriedState state;
    if (stored) {
        state = *stored;
        // The comparison is false for NaN, which restarts at 50 too.
        if (!(state.carry.health >= LEAST_RESTART_HEALTH)) state.carry.health = LEAST_RESTART_HEALTH;
    } else {
        state = current;
        objects::LevelCarry& c = state.carry;
        // The lists keep their lengths and only their values are cleared. Fields of the carry
        // record not named here pass through from the current player.
        zero_all(c.rounds);
        zero_all(c.clips);
        zero_all(c.held);
        zero_all(c.inventory_bytes);
        zero_all(c.channel_values);
        zero_all(c.channel_sources);
        c.health = LEAST_RESTART_HEALTH;
        c.armour = 0.0f;
    }
    // The base's own ids are discarded even when the level has none. This must come before the
    // reset, which reads the mission and tier from the new list.
    state.ids = level.carried_ids;
    if (state.ids) reset_mission_flags(*state.ids, progress);
    // Only this level, with the mission flag set, takes these eight bytes from the loaded record;
    // the rest of the carried block stays as it was.
    if (level.level_id == MISSION_RECORD_LEVEL && state.mission_flag != 0 && state.carry.level_block &&
        level.mission_state.size() >= MISSION_RECORD_AT + MISSION_RECORD_LEN)
        std::copy_n(level.mission_state.begin() + MISSION_RECORD_AT, MISSION_RECORD_LEN,
                    state.carry.level_block->begin() + MISSION_RECORD_AT);
    return state;
}

std::optional<CarriedIds> CarriedState::clone_progress() const { return ids; }

mp::MatchStart assign_bot_characters(mp::MatchStart setup) {
    // Bots that do not fit are left out: with 14 humans and 4 bots, only slots 14 and 15 are
    // written.
    for (std::uint32_t i = 0; i < setup.bots && setup.humans + i < SLOT_COUNT; ++i) {
        const std::uint32_t character =
            i < setup.bot_profiles.size() ? setup.bot_profiles[i].character() : 6 + i % 4;
        setup.slots[setup.humans + i].character = character;
    }
    return setup;
}

std::array<std::uint32_t, 16> mp_slot_models(const std::optional<mp::MatchStart>& setup) {
    std::array<std::uint32_t, 16> models{};
    if (!setup) return models;
    // Widened to 64 bits before adding, so two large counts cannot wrap to a small number of used
    // slots.
    const std::uint64_t used = std::uint64_t{setup->humans} + setup->bots;
    for (std::size_t k = 0; k < SLOT_COUNT && k < used; ++k) {
        const std::uint32_t character = setup->slots[k].character;
        // A character number past the end of the table gets the default model instead of failing
        // the load.
        models[k] = character < CHARACTER_MODEL_IDS.size() ? CHARACTER_MODEL_IDS[character] : DEFAULT_CHARACTER_MODEL;
    }
    return models;
}

std::array<std::uint32_t, 7> placement_tag_words(std::span<const PlacementParam> params) {
    std::array<std::uint32_t, 7> words{};
    // Tracks which tags were met, because a first value of 0 must still block a later pair with
    // the same tag.
    std::array<bool, 7> seen{};
    for (const PlacementParam& p : params) {
        if (p.tag >= words.size() || seen[p.tag]) continue;
        seen[p.tag] = true;
        words[p.tag] = p.value;
    }
    return words;
}

// The part is checked here and the mesh by at(), so either index throws std::out_of_range. The
// result points into the level's entity list and must not outlive it.
MeshModelRef mesh_model_ref(std::span<const LevelPart> parts, std::size_t part, std::size_t mesh) {
    if (part >= parts.size()) throw std::out_of_range("mesh_model_ref: part index outside the level");
    const LevelEntity& e = parts[part].entities.at(mesh);
    return {&e, part, mesh, e.id, e.flags, {}};
}

// Rejected names are consumed too, so a later call does not look at them again. The returned view
// refers to the string inside `names`.
std::optional<std::string_view> next_skin_carrier(std::span<const std::string> names, std::size_t& cursor,
                                                  std::optional<std::size_t> limit) {
    while (cursor < names.size()) {
        const std::string_view name = names[cursor++];
        // Tested before the limit, so this carrier is accepted whatever its position in the
        // progress list.
        if (equal_ignoring_ascii_case(name, ALWAYS_CARRIER)) return name;
        const std::optional<std::uint32_t> id = level_id_of_name(name);
        if (!id) continue;
        const std::optional<std::size_t> at = progress_position(*id);
        if (at && (!limit || *at < *limit)) return name;
    }
    return std::nullopt;
}

// Moving to another part resets the entity index to 0. `running` belongs to the caller and rises
// only on a match, so it can number matches across several walks.
std::optional<ObjectRecord> next_object_record(std::span<const LevelPart> parts, ObjectCursor& cursor,
                                               std::int32_t key, std::uint64_t& running) {
    for (; cursor.part < parts.size(); ++cursor.part, cursor.entity = 0) {
        const std::vector<LevelEntity>& entities = parts[cursor.part].entities;
        while (cursor.entity < entities.size()) {
            // Advanced before the test, so the next call starts after this entity even when it is
            // returned.
            const std::size_t at = cursor.entity++;
            if (entities[at].id == key) return ObjectRecord{{cursor.part, at}, running++};
        }
    }
    return std::nullopt;
}

// Steps like the entity walk above; the pointer refers into the level's own texture list, and null
// means the walk has ended.
const Texture* next_multi_frame_item(std::span<const LevelPart> parts, TextureCursor& cursor) {
    for (; cursor.part < parts.size(); ++cursor.part, cursor.texture = 0) {
        const std::vector<Texture>& textures = parts[cursor.part].textures.textures;
        while (cursor.texture < textures.size()) {
            const Texture& t = textures[cursor.texture++];
            if (t.frames > 1) return &t;
        }
    }
    return nullptr;
}

std::optional<std::uint64_t> parse_u64_owned(std::string text) {
    const NumberResult<std::uint64_t> value = parse_u64_radix(text, 10);
    if (!value) return std::nullopt;
    return *value;
}

WeaponZoom weapon_zoom(bool flag, const WeaponTable& weapons, std::size_t held) {
    const bool inside = held < weapons.weapons.size();
    // A held index outside the table reads as word 0 and factor 1, which cannot zoom.
    const std::uint32_t word = inside ? weapons.word_68(held) : 0;
    const float factor = inside ? weapons.real_88(held) : 1.0f;
    // Zooming needs the caller's flag, bit 6 of the word and a factor above 1. The factor is
    // returned even when the answer is no.
    return {flag && (word & ZOOM_BIT) != 0 && factor > 1.0f, factor};
}

}  // namespace gw::app
