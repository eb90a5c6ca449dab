// A world for the script player that answers from tables the test fills and
// records the calls that carry frame numbers.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "game/script/script_player.hpp"

namespace gw::test {

// Each override looks its key up in one public map, and a missing key gives that query's empty
// answer: nullopt, an empty list, or true for a sound flag. The animation queries that take a
// frame or a frame range first append a line to `calls`, hit or miss, so a test can check their
// order and arguments. Frame-count, sphere, bone and sound-flag lookups leave no line.
class FakeScriptWorld : public script::WorldAccess {
public:
    std::map<std::uint32_t, std::uint16_t> frames;                                      // frame counts of known objects
    std::map<std::uint32_t, Mat4> parent_matrices;                                      // by object id
    std::map<std::uint32_t, Mat4> matrices;                                             // by object id
    std::map<std::uint32_t, std::vector<std::pair<std::int32_t, std::uint32_t>>> cues;  // (frame, sound)
    std::map<std::uint32_t, std::vector<std::uint8_t>> foot_codes;  // given when the window is not empty
    std::map<std::uint32_t, std::vector<ai::SoundSpan>> spans;
    std::map<std::uint32_t, bool> sound_flags;  // unknown sounds answer true
    std::map<std::uint32_t, ai::ObjectSphere> spheres;                  // by actor id
    std::map<std::pair<std::uint32_t, std::uint32_t>, Mat4> bones;      // by (object id, bone)
    // When false, the answers stay the same but `calls` stops growing.
    bool record = true;
    std::vector<std::string> calls;

    std::optional<std::uint16_t> anim_frames(std::uint32_t object_id) override {
        const auto it = frames.find(object_id);
        return it == frames.end() ? std::nullopt : std::optional{it->second};
    }
    // With value 16, object 31 and frame 2.5 the line reads "parent 10 1f 2.5": ids are
    // hexadecimal without a prefix.
    std::optional<Mat4> anim_parent_matrix(std::uint32_t value, std::uint32_t object_id, float f) override {
        log("parent {:x} {:x} {}", value, object_id, f);
        const auto it = parent_matrices.find(object_id);
        return it == parent_matrices.end() ? std::nullopt : std::optional{it->second};
    }
    std::optional<Mat4> anim_matrix(std::uint32_t value, std::uint32_t object_id, float f) override {
        log("matrix {:x} {:x} {}", value, object_id, f);
        const auto it = matrices.find(object_id);
        return it == matrices.end() ? std::nullopt : std::optional{it->second};
    }
    std::vector<std::uint32_t> anim_cue_sounds(std::uint32_t object_id, std::int32_t from, std::int32_t to) override {
        log("cues {:x} {} {}", object_id, from, to);
        std::vector<std::uint32_t> out;
        // The window excludes `from` and includes `to`, so a cue at frame 5 sounds in 0 to 5 and
        // not again in 5 to 9. Sounds come out in table order, not sorted by frame.
        if (const auto it = cues.find(object_id); it != cues.end())
            for (const auto& [f, sound] : it->second)
                if (f > from && f <= to) out.push_back(sound);
        return out;
    }
    // The range is only logged; the object's whole list comes back whatever the window.
    std::vector<ai::SoundSpan> anim_sound_spans(std::uint32_t object_id, std::int32_t from, std::int32_t to) override {
        log("spans {:x} {} {}", object_id, from, to);
        const auto it = spans.find(object_id);
        return it == spans.end() ? std::vector<ai::SoundSpan>{} : it->second;
    }
    std::optional<std::vector<std::uint8_t>> anim_foot_codes(std::uint32_t object_id, std::int32_t from,
                                                             std::int32_t to) override {
        log("feet {:x} {} {}", object_id, from, to);
        const auto it = foot_codes.find(object_id);
        if (it == foot_codes.end()) return std::nullopt;
        // A known object with an empty or backward window, such as 5 to 5, gives an empty list,
        // which stays distinct from the nullopt of an unknown object.
        return from < to ? it->second : std::vector<std::uint8_t>{};
    }
    std::optional<ai::ObjectSphere> object_sphere(std::uint32_t id) override {
        const auto it = spheres.find(id);
        return it == spheres.end() ? std::nullopt : std::optional{it->second};
    }
    // The first argument and the frame are ignored, so a bone keeps one matrix at every frame.
    std::optional<Mat4> bone_matrix(std::uint32_t, std::uint32_t object_id, float, std::uint32_t bone) override {
        const auto it = bones.find({object_id, bone});
        return it == bones.end() ? std::nullopt : std::optional{it->second};
    }
    bool sound_flag(std::uint32_t sound_id) override {
        const auto it = sound_flags.find(sound_id);
        return it == sound_flags.end() || it->second;
    }

private:
    template <class... Args>
    void log(fmt::format_string<Args...> f, Args&&... args) {
        if (record) calls.push_back(fmt::format(f, std::forward<Args>(args)...));
    }
};

}  // namespace gw::test
