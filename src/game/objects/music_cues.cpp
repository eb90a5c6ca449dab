/*
 * Picks the level's next track from its lists and the current situation, and queues it as
 * commands. Each pick goes through `push_tagged_id`, so `current_track` names the last track
 * queued. `base_track` is only read here. An urgent cue or the alarm sets `engaged` and `hold`;
 * `cue_after_hold` then counts `hold` down before it picks what follows.
 */
#include "game/objects/music_cues.hpp"

#include <algorithm>

namespace gw::objects {
namespace {

bool in(std::span<const std::uint32_t> list, std::uint32_t x) { return std::ranges::find(list, x) != list.end(); }

}  // namespace

MusicCues MusicCues::create(std::vector<MapMusicEntry> source) {
    MusicCues cues;
    cues.source = std::move(source);
    return cues;
}

void MusicCues::push_tagged_id(std::uint32_t track, std::uint8_t flag) {
    current_track = track;
    commands.push_back(MusicCommand::play(track, flag));
}

void MusicCues::rotate_first_list(std::uint8_t flag) {
    if (!lists || lists->first.empty()) return;
    const std::vector<std::uint32_t>& first = lists->first;
    // A listed track already current or base uses up no turn.
    if (in(first, current_track) || in(first, base_track)) return;
    // With three tracks, turns 0 to 3 give entries 0, 1, 2, 0.
    const std::uint32_t track = first[first_turn % first.size()];
    ++first_turn;
    push_tagged_id(track, flag);
}

void MusicCues::rotate_second_list() {
    if (!lists || lists->second.empty()) return;
    const std::vector<std::uint32_t>& second = lists->second;
    if (in(second, current_track) || in(second, base_track) || !in(lists->first, base_track)) return;
    const std::uint32_t track = second[second_turn % second.size()];
    ++second_turn;
    push_tagged_id(track, 0);
}

void MusicCues::cue_from_context(std::uint32_t a, std::uint32_t b, const MusicContext& context) {
    if (a == 0 && b == 0) return;
    push_tagged_id(in(context.in_list, base_track) ? context.track_in : context.track_out, 1);
    commands.push_back(MusicCommand::mode(0));
    context_cued = 1;
}

void MusicCues::cue_by_lists(bool raised, bool urgent, const MusicContext& context) {
    const bool both = in(context.in_list, current_track) && in(context.in_list, base_track);
    // The countdown takes `hold` below zero, which keeps this branch shut.
    if (urgent && hold == 0) {
        if (both)
            push_tagged_id(54, 0);
        else
            push_tagged_id(36, 1);
        engaged = 1;
        hold = 1;
        return;
    }
    if (engaged != 0) return;
    if (rotating != 0) {
        rotate_first_list(0);
        return;
    }
    if (!raised) {
        if (both)
            push_tagged_id(15, 0);
        else if (!in(context.out_list, current_track) && !in(context.out_list, base_track))
            push_tagged_id(20, 1);
        return;
    }
    push_tagged_id(in(context.in_list, base_track) || base_track == 56 ? 56 : 34, 0);
}

void MusicCues::cue_after_hold(const MusicSituation& situation, std::span<const std::uint32_t> values) {
    // Tested before `engaged`, so the alarm can start a hold itself; while it lasts, each call
    // queues 43 again and restarts the count.
    if (situation.id == ALARM_SITUATION || forced != 0) {
        push_tagged_id(43, 1);
        engaged = 1;
        hold = ALARM_HOLD;
        return;
    }
    if (engaged == 0) return;
    // The value before the decrement decides: a hold of 1 returns on the first call and picks on
    // the second.
    const std::int32_t h = hold;
    // Keeps counting below zero; wraps instead of overflowing after 2^31 calls.
    hold = static_cast<std::int32_t>(static_cast<std::uint32_t>(h) - 1u);
    if (h > 0) return;
    const bool found = in(values, base_track);
    // `final_cue` keeps later calls in this branch; a repeat passes flag 0, since `current_track`
    // is then 58, not 34.
    if (final_cue != 0 || situation.finished != 0) {
        const std::uint32_t previous = current_track;
        push_tagged_id(58, previous == 34 ? 1 : 0);
        final_cue = 1;
        return;
    }
    if (rotating != 0) {
        rotate_first_list(0);
        return;
    }
    if (situation.mode != 0)
        push_tagged_id(found || base_track == 56 ? 56 : 34, 0);
    else if (found)
        push_tagged_id(12, 0);
}

}  // namespace gw::objects
