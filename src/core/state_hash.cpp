/*
 * Feeds a snapshot of the match into one accumulator in a fixed order and returns its 64-bit
 * value. FNV-1a depends on order, so the sequence of calls is itself the format that peers
 * compare: moving one changes the hash of equal states. Optional values go in behind a byte of 1
 * or 0 and variable-length lists behind their count, which keeps neighbouring fields from running
 * into each other. The form helpers nest, with forms B and C both ending in an optional form A.
 */
#include "core/state_hash.hpp"

namespace gw {
namespace {

// An absent point feeds the single byte 0; a present one feeds 1 + 8 + 12 = 21 bytes.
void optional_point(StateHash& h, const std::optional<HashPoint>& p) {
    h.u8(p ? 1 : 0);
    if (p) h.point(*p);
}

void optional_u64(StateHash& h, const std::optional<std::uint64_t>& v) {
    h.u8(v ? 1 : 0);
    if (v) h.u64(*v);
}

// The presence byte is added here because state_hash_form_b writes none, while state_hash_form_a
// takes the optional and writes its own. Wrapping form A the same way would feed its presence
// twice.
void optional_form_b(StateHash& h, const std::optional<HashFormB>& record) {
    h.u8(record ? 1 : 0);
    if (record) state_hash_form_b(h, *record);
}

}  // namespace

void state_hash_form_a(StateHash& h, const std::optional<HashFormA>& record) {
    h.u8(record ? 1 : 0);
    if (!record) return;
    h.point(record->first);
    h.u32(record->value);
    h.point(record->second);
    h.point(record->third);
}

void state_hash_form_b(StateHash& h, const HashFormB& record) {
    for (const std::uint16_t v : record.lead) h.u16(v);
    optional_u64(h, record.word);
    for (const std::uint16_t v : record.trail) h.u16(v);
    h.point(record.first);
    h.point(record.second);
    state_hash_form_a(h, record.record);
}

void state_hash_form_c(StateHash& h, const HashFormC& record) {
    for (const auto& words : record.arrays) h.counted_words(words);
    // The count is the number of triples, 4, and the twelve words follow without inner counts.
    // Feeding them through h.point would put a count of 3 before each triple and change the hash.
    h.count(record.triples.size());
    for (const HashPoint& triple : record.triples)
        for (const std::uint32_t v : triple) h.u32(v);
    state_hash_form_a(h, record.record);
}

std::uint64_t state_hash(const MpStateHashInput& s) {
    StateHash h;
    // 1.
    h.count(s.slot_entries.size());
    for (const auto& entry : s.slot_entries)
        for (const std::uint32_t v : entry) h.u32(v);
    // 2.
    h.u8(s.settings_byte);
    h.u32(s.settings_word);
    h.u16(s.settings_half);
    for (const std::uint32_t v : s.settings_values) h.u32(v);
    h.u16(s.settings_half_2);
    for (const std::uint32_t v : s.settings_tail) h.u32(v);
    h.count(s.code_records.size());
    for (const auto& record : s.code_records)
        for (const std::uint8_t c : record) h.code(c);
    // 3.
    for (const std::uint32_t v : s.state_words) h.u32(v);
    // 4.
    h.count(s.messages.size());
    for (const auto& m : s.messages) {
        h.counted_words(m.first);
        h.counted_words(m.second);
        h.u16(m.half);
    }
    // 5.
    h.count(s.scores.size());
    for (const auto& score : s.scores) {
        optional_point(h, score.position);
        for (const std::uint16_t v : score.halves) h.u16(v);
        h.u32(score.score);
        h.u32(score.counter_a);
        h.u32(score.deaths);
        h.u32(score.counter_b);
        h.u16(score.half);
        h.u8(score.byte);
    }
    // 6.
    for (const std::uint32_t v : s.team_values) h.u32(v);
    // 7.
    for (const std::uint8_t v : s.flags) h.u8(v);
    h.u32(s.flags_word);
    // 8.
    for (const auto& list : s.form_c_lists) {
        // An empty list still feeds its zero count, so the hash tells in which of the lists a
        // record stands.
        h.count(list.size());
        for (const HashFormC& record : list) state_hash_form_c(h, record);
    }
    // 9.
    for (const auto& record : s.form_b_pair) optional_form_b(h, record);
    for (const auto& p : s.point_pair) optional_point(h, p);
    h.count(s.form_b_list.size());
    for (const HashFormB& record : s.form_b_list) state_hash_form_b(h, record);
    for (const auto& record : s.form_b_four) optional_form_b(h, record);
    // 10.
    optional_u64(h, s.marker);
    // Without a marker even the point's presence byte is left out, so a marker_point set on its
    // own leaves no trace in the hash.
    if (s.marker) optional_point(h, s.marker_point);
    // 11.
    optional_form_b(h, s.form_b_last);
    for (const auto& p : s.last_points) optional_point(h, p);
    // 12.
    for (const auto& record : s.form_a_four) state_hash_form_a(h, record);
    // 13.
    h.u16(s.track_half);
    h.count(s.tracks.size());
    for (const auto& track : s.tracks) {
        h.point(track.point);
        for (const std::uint32_t v : track.words) h.u32(v);
        h.u64(track.wide);
    }
    // 14.
    for (const auto& v : s.tail) optional_u64(h, v);
    return h.value();
}

}  // namespace gw
