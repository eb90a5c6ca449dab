/*
 * Sorts attachments into index lists in one pass and keeps the result in a cache. For each
 * attachment, `classify_attachments` first settles posing (a link group, an anchor group or
 * plain), then fills the lists that do not depend on posing, then settles colour.
 * `colour_class_of` gives the class, and only a class other than white or owner goes on to
 * `colour_rule_of`, which picks the finer list. The indices are positions in the span passed in.
 * The cache compares only that span's length and address, so a change in place that keeps both
 * needs `clear()` before the next `get`.
 */
#include "scene/attachment_classes.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <fmt/core.h>

#include "scene/render_lists.hpp"
#include "scene/scene.hpp"

namespace gw::scene {
namespace {

constexpr std::uint8_t CLASS_WHITE = 0, CLASS_OWN = 1, CLASS_OWNER = 3;
constexpr std::uint8_t ANCHOR_KEYED = 0, ANCHOR_EFFECT = 2;
constexpr std::uint64_t ANCHOR_POSITION_STRIDE = 32;
// The range excludes its end and spans 0x80 codes, which makes glow slots 0 to 7: code 0x1035
// gives 0x35 / 16 = 3.
constexpr std::uint64_t GLOW_CODE_FIRST = 0x1000, GLOW_CODE_END = 0x1080, GLOW_CODE_STEP = 16;

bool classes_strand(const SceneInstance& a) {
    return a.projectile_slot && (a.projectile_slot->slot & LINK_STRAND_BIT) != 0;
}

std::uint8_t colour_class_of(const SceneInstance& a) {
    if (a.flash != 0 || a.kind == 1) return CLASS_WHITE;
    // The scene keeps no class per link key yet: every key reads as absent.
    if (a.projectile_slot) return CLASS_WHITE;
    if (a.pool_slot) {
        // The narrowing wraps kinds 0 and 1 to 254 and 255, so they match neither test and fall
        // through to the fields below, as kinds 3 and 6 do. Kinds 2, 4, 5 and 7 are white; 8 and 9
        // take their own colour.
        const auto k = static_cast<std::uint8_t>(a.pool_slot->pool_kind - 2u);
        if (k == 0 || k == 2 || k == 3 || k == 5) return CLASS_WHITE;
        if (k == 6 || k == 7) return CLASS_OWN;
    }
    if (a.script_bound != 0) return CLASS_OWN;
    return a.detached == 0 ? CLASS_OWNER : CLASS_OWN;
}

}  // namespace

// The rules' first answers that only the attachment's own fields decide,
// in the rules' order; the rest read the frame.
RuleColoured colour_rule_of(const SceneInstance& a, std::uint32_t i) {
    if (a.flash != 0 || a.kind == 1) return {i, ColourRule::WHITE, 0};
    if (a.projectile_slot) return {i, ColourRule::FRAME, 0};
    // The white kinds here are the ones `colour_class_of` keeps white; the two lists have to
    // change together.
    if (a.pool_slot) {
        switch (a.pool_slot->pool_kind) {
            case 2:
            case 4:
            case 5:
            case 7: return {i, ColourRule::WHITE, 0};
            case 8: return {i, ColourRule::DARK, 0};
            case 9: return {i, ColourRule::ANCHOR, a.pool_slot->slot / ANCHOR_POSITION_STRIDE};
            default: break;
        }
    }
    if (a.detached != 0) return {i, ColourRule::WHITE, 0};
    return {i, ColourRule::FRAME, 0};
}

AttachmentClasses classify_attachments(std::span<const SceneInstance> attachments) {
    AttachmentClasses out;
    out.count = attachments.size();
    out.storage = attachments.data();
    out.colour_class.reserve(attachments.size());
    out.owner.reserve(attachments.size());
    for (std::size_t at = 0; at < attachments.size(); ++at) {
        const SceneInstance& a = attachments[at];
        const auto i = static_cast<std::uint32_t>(at);
        bool plain = true;
        // A special attachment stays plain whatever slot it has. As `light_flag` is part of this
        // test, a lit attachment is never grouped, and `lit` can be filled from the plain branch
        // alone.
        const bool special = a.light_flag != 0 || a.kind == 1 || a.special != 0;
        if (!special && a.projectile_slot) {
            if (a.grouping_off == 0 && !classes_strand(a)) {
                plain = false;
                const std::uint16_t code = a.projectile_slot->slot;
                // Groups stand in order of first appearance. `insert` returns the new element, so
                // `group` is valid on both paths.
                auto group = std::ranges::find(out.link_groups, code, &LinkGroup::code);
                if (group == out.link_groups.end()) group = out.link_groups.insert(group, LinkGroup{code, {}});
                group->items.push_back(i);
            }
        } else if (!special && a.pool_slot) {
            const std::uint8_t kind = a.pool_slot->pool_kind;
            if ((kind == ANCHOR_KEYED || kind == ANCHOR_EFFECT) && a.grouping_off == 0) {
                plain = false;
                const std::uint64_t anchor = a.pool_slot->slot;
                // Kind and anchor together form the key, since a keyed object and an effect entry
                // can have the same number.
                auto group = std::ranges::find_if(out.anchor_groups, [&](const AnchorGroup& g) {
                    return g.kind == kind && g.anchor == anchor;
                });
                if (group == out.anchor_groups.end())
                    group = out.anchor_groups.insert(group, AnchorGroup{anchor, kind, {}});
                group->items.emplace_back(i, a.pool_slot->model_id);
            }
        }
        // An attachment is either plain or in exactly one group, so none is posed twice or left
        // out.
        if (plain) {
            out.plain.push_back(i);
            if (a.light_flag != 0) out.lit.push_back(i);
            if (classes_strand(a)) out.fading.push_back(i);
        }
        if (a.flash != 0) out.flash.push_back(i);
        if (a.script_bound != 0) out.keyed.push_back(i);
        if (carried_on_bone(a)) out.on_bone.push_back(i);
        out.owner.push_back(a.owner);
        const std::uint8_t colour_class = colour_class_of(a);
        out.colour_class.push_back(colour_class);
        if (colour_class == CLASS_OWNER)
            out.owner_coloured.push_back(i);
        else if (colour_class != CLASS_WHITE) {
            // Class 1 can still resolve to white: a detached attachment without a pool slot has
            // that class but joins no colour list.
            const RuleColoured rule = colour_rule_of(a, i);
            switch (rule.rule) {
                case ColourRule::WHITE: break;
                case ColourRule::DARK: out.dark_coloured.push_back(i); break;
                case ColourRule::ANCHOR: out.anchor_coloured.emplace_back(i, rule.anchor); break;
                case ColourRule::FRAME: out.frame_coloured.push_back(i); break;
            }
        }
        if (a.kind == 1 && a.object_id >= GLOW_CODE_FIRST && a.object_id < GLOW_CODE_END)
            out.glow.emplace_back(i, static_cast<std::uint32_t>((a.object_id - GLOW_CODE_FIRST) / GLOW_CODE_STEP));
    }
    out.any_keyed = !out.keyed.empty();
    return out;
}

// Held through a pointer because a mutex and an atomic cannot be moved, while the cache can.
struct AttachmentClassCache::Slot {
    std::mutex lock;
    std::atomic<bool> taken{false};
    std::shared_ptr<const AttachmentClasses> cached;
    std::uint64_t builds = 0;
};

AttachmentClassCache::AttachmentClassCache() : slot_(std::make_unique<Slot>()) {}
// The moves and the destructor are defaulted here, where `Slot` is complete, as `unique_ptr`
// needs. A moved-from cache has no slot until it is assigned again.
AttachmentClassCache::AttachmentClassCache(AttachmentClassCache&&) noexcept = default;
AttachmentClassCache& AttachmentClassCache::operator=(AttachmentClassCache&&) noexcept = default;
AttachmentClassCache::~AttachmentClassCache() = default;

std::shared_ptr<const AttachmentClasses> AttachmentClassCache::get(std::span<const SceneInstance> attachments) const {
    // `exchange` returns the earlier value, so only a call that finds the flag already set stops.
    // The test comes before the lock, since a re-entry on the same thread would otherwise block on
    // a mutex it already holds.
    if (slot_->taken.exchange(true)) {
        fmt::print(stderr, "scene: the attachment classes were asked for again while they were being built\n");
        std::fflush(stderr);
        std::abort();
    }
    std::shared_ptr<const AttachmentClasses> out;
    {
        const std::lock_guard guard(slot_->lock);
        const std::shared_ptr<const AttachmentClasses>& c = slot_->cached;
        if (c && c->count == attachments.size() && c->storage == attachments.data()) {
            out = c;
        } else {
            out = std::make_shared<const AttachmentClasses>(classify_attachments(attachments));
            // Replacing the cached pointer does not disturb earlier callers: their shared pointers
            // keep the old record alive.
            slot_->cached = out;
            ++slot_->builds;
        }
    }
    slot_->taken.store(false);
    return out;
}

// Drops only the cache's own reference; the build count carries on.
void AttachmentClassCache::clear() {
    const std::lock_guard guard(slot_->lock);
    slot_->cached.reset();
}

std::shared_ptr<const AttachmentClasses> Scene::attachment_classes() const { return item_palette_cache.get(instances); }

std::uint64_t AttachmentClassCache::builds() const {
    const std::lock_guard guard(slot_->lock);
    return slot_->builds;
}

}  // namespace gw::scene
