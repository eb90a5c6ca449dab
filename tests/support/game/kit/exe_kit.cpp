/*
 * Stores what a test sets through chained setters and hands it out in two forms: in-memory tables,
 * and an ELF image that elf() assembles afresh from the same fields on each call. The setters may
 * come in any order, except that anim_record() appends and so numbers its records by call order.
 * Texts take one route only: text_table() parses what text_bytes() writes.
 */
#include "support/game/kit/exe_kit.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "support/exe/elf_builder.hpp"
#include "support/exe/exe_table_bytes.hpp"
#include "support/text/text_table_builder.hpp"

namespace gw::test::kit {

namespace {

// Where the guard types' initialisation routines are placed, 16 bytes each.
constexpr std::uint32_t ROUTINE_BASE = 0x00300000, ROUTINE_SIZE = 16;

// Lets a setter address an entry by number before the earlier ones exist: asking for 3 in an empty
// list makes four entries, with 0 to 2 value-initialised. The reference lasts only until the list
// next grows, so assign through it at once.
template <class T>
T& grown(std::vector<T>& list, std::size_t at) {
    if (at >= list.size()) list.resize(at + 1);
    return list[at];
}

}  // namespace

ExeKit& ExeKit::tuning(std::string_view name, float value) {
    for (const TuningField& f : TUNING_FIELDS)
        if (f.name == name) {
            // Each TUNING_FIELDS entry pairs a symbol name with a pointer to member, so elf()
            // writes the value back under the name that found it here.
            tuning_.*f.field = value;
            return *this;
        }
    throw std::invalid_argument("no tuning value named " + std::string(name));
}

ExeKit& ExeKit::drone_type(std::size_t type, std::uint32_t word, std::optional<std::string> routine) {
    if (routine && routine->find("__") != std::string::npos)
        throw std::invalid_argument("a routine name holds no \"__\": the reader cuts the name there");
    grown(drone_types_, type) = {word, std::move(routine)};
    return *this;
}

ExeKit& ExeKit::drone_bits(std::vector<std::uint16_t> descs, std::vector<std::uint32_t> masks) {
    bit_descs_ = std::move(descs);
    bit_masks_ = std::move(masks);
    return *this;
}

DroneTypes ExeKit::drone_types() const {
    DroneTypes t;
    t.bit_descs = bit_descs_;
    t.bit_masks = bit_masks_;
    for (const auto& [word, routine] : drone_types_) t.settings.push_back({routine, word});
    return t;
}

ExeKit& ExeKit::anim_state(std::size_t state, std::uint16_t anim_set, std::vector<AnimTransition> transitions) {
    // The list already holds STATE_COUNT states, and at() throws std::out_of_range for a number
    // beyond them instead of growing it.
    states_.at(state) = {anim_set, std::move(transitions)};
    return *this;
}

ExeKit& ExeKit::anim_record(const std::array<std::uint8_t, 24>& info, const std::array<std::uint16_t, 27>& table) {
    // One call extends both lists, which keeps their lengths equal and gives a pair the same index
    // in each.
    anim_info_.push_back(info);
    anim_table_records_.push_back(table);
    return *this;
}

DroneAnimTables ExeKit::anim_tables() const {
    DroneAnimTables t;
    t.states = states_;
    t.info = anim_info_;
    t.tables = anim_table_records_;
    return t;
}

ExeKit& ExeKit::text(std::uint32_t id, std::string text) {
    texts_[id] = std::move(text);
    return *this;
}

std::vector<std::uint8_t> ExeKit::text_bytes() const {
    // Each bank's strings follow one another from index 0; the bank's fixup
    // is the number of its index 0.
    TextTableBuilder b;
    // Indexed by bank number; a bank that is skipped because it has no texts keeps fixup 0.
    std::vector<std::uint32_t> fixups;
    std::uint32_t next_number = 1;
    // The walk relies on the map's ascending ids: a bank's texts are adjacent and their indices
    // rise, so one pass is enough.
    auto it = texts_.begin();
    while (it != texts_.end()) {
        const std::uint32_t bank = it->first >> 24;
        grown(fixups, bank) = next_number;
        std::uint32_t index = 0;
        for (; it != texts_.end() && it->first >> 24 == bank; ++it, ++index) {
            // Fills the gap up to the next named index with empty strings. With only id 0x01000002
            // set, bank 1 gets fixup 1, two empty strings for indices 0 and 1, then the text at
            // index 2. A high index therefore costs one string for each index below it.
            for (; index < (it->first & 0xFFFFFF); ++index) next_number = b.add_string("") + 1;
            next_number = b.add_string(it->second) + 1;
        }
    }
    b.fixups(std::move(fixups));
    return b.build().bytes;
}

TextTable ExeKit::text_table() const {
    auto table = TextTable::parse(text_bytes());
    if (!table) throw std::logic_error("the kit's text table does not read back: " + table.error().message());
    return std::move(*table);
}

ExeKit& ExeKit::sfx_output(std::size_t number, const SfxOutputFields& fields) {
    grown(sfx_outputs_, number) = fields;
    return *this;
}

std::vector<SfxOutput> ExeKit::sfx_outputs() const {
    // The raw bytes come from the same writer that elf() uses, so each record's raw copy matches
    // the executable's table while the decoded fields come straight from the stored ones.
    const std::vector<std::uint8_t> bytes = sfx_output_records(sfx_outputs_);
    std::vector<SfxOutput> out;
    for (std::size_t i = 0; i < sfx_outputs_.size(); ++i) {
        const SfxOutputFields& f = sfx_outputs_[i];
        SfxOutput s;
        s.number = static_cast<std::uint32_t>(i);
        s.noise_a = f.noise_a;
        s.noise_b = f.noise_b;
        s.noise_c = f.noise_c;
        s.quiet = f.quiet != 0;
        s.flag_b = f.flag_b != 0;
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i * SFX_OUTPUT_SIZE), SFX_OUTPUT_SIZE, s.raw.begin());
        out.push_back(s);
    }
    return out;
}

ExeKit& ExeKit::drone_sfx(std::size_t event, const DroneSfxInfo& info) {
    grown(drone_sfx_, event) = info;
    return *this;
}

std::vector<std::uint8_t> ExeKit::executable() const { return elf().build().bytes; }

ElfBuilder ExeKit::elf() const {
    ElfBuilder b;
    add_weapon_tables(b, weapons.weapon_bytes(), weapons.ammo_bytes());
    for (const TuningField& f : TUNING_FIELDS)
        b.append_table(std::string(f.name), LeBytes{}.f32(tuning_.*f.field).bytes, 4);

    std::vector<DroneTypeRecord> types;
    std::vector<std::uint8_t> code;
    // Named routines get consecutive 16-byte slots, and a type without one takes address 0 and no
    // slot. Types named, unnamed, named get 0x00300000, 0 and 0x00300010.
    for (const auto& [word, routine] : drone_types_) {
        std::uint32_t address = 0;
        if (routine) {
            // Take the address before the resize, while the size is still the offset of the new
            // slot.
            address = ROUTINE_BASE + static_cast<std::uint32_t>(code.size());
            code.resize(code.size() + ROUTINE_SIZE);
            // The reader keeps the name up to its first "__", as a mangled name has it.
            b.add_symbol(*routine + "__FP5Drone", address, ROUTINE_SIZE, st_info(STB_GLOBAL, STT_FUNC));
        }
        types.push_back({word, address});
    }
    // Runs after the loop, once all slots are counted, because the buffer is moved away here.
    // Without any named routine the image gets no .text segment from this step.
    if (!code.empty()) b.add_load(ROUTINE_BASE, std::move(code), std::nullopt, ".text");
    b.append_table("DroneTypeSettings", drone_type_settings(types), 4);
    LeBytes descs, masks;
    for (std::uint16_t d : bit_descs_) descs.u16(d);
    for (std::uint32_t m : bit_masks_) masks.u32(m);
    b.append_table("bitDescs", descs.bytes, 4);
    b.append_table("bitMasks", masks.bytes, 4);

    AnimStatesLayout layout;
    for (std::size_t k = 0; k < states_.size(); ++k) {
        layout.anim_sets[k] = states_[k].anim_set;
        layout.lists[k] = states_[k].transitions;
    }
    // Skipping the call is all that without_anim_tables() changes; the stored states and records
    // stay available through anim_tables().
    if (anim_tables_) add_anim_tables(b, layout, anim_info_, anim_table_records_);

    b.append_table("SFXOutputData", sfx_output_records(sfx_outputs_), 4);
    b.append_table("Drone_SfxInfo", drone_sfx_records(drone_sfx_), 4);
    return b;
}

}  // namespace gw::test::kit
