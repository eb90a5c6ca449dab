// The classification of the scene's attachments: which are posed one by one
// and which in groups that follow one object or one anchor, which are lit,
// fade, flash or carry a model key, and the colour class of each. It depends
// only on the attachment list, so the scene keeps one shared copy and builds
// it again only when the list changes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace gw::scene {

struct Scene;
struct SceneInstance;

// The top bit of a link code: the attachment follows a strand, never a group.
inline constexpr std::uint16_t LINK_STRAND_BIT = 0x8000;

// Attachments posed while the object of their link code is drawn.
struct LinkGroup {
    std::uint16_t code = 0;
    std::vector<std::uint32_t> items;
};
// Attachments posed while their anchor shows their sub key's model: anchor
// kind 0 a keyed object, kind 2 an entry of the effect draw list.
struct AnchorGroup {
    std::uint64_t anchor = 0;
    std::uint8_t kind = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> items;  // (attachment, sub key)
};

// How an attachment that follows the colour rules takes its colour, as far
// as its own fields decide: white, the dark anchors' grey, the light where
// anchor `anchor` stands, or by the rules that read the frame.
enum class ColourRule : std::uint8_t { WHITE, DARK, ANCHOR, FRAME };
struct RuleColoured {
    std::uint32_t item = 0;
    ColourRule rule = ColourRule::FRAME;
    std::uint64_t anchor = 0;
};

struct AttachmentClasses {
    std::vector<std::uint32_t> plain;
    std::vector<LinkGroup> link_groups;
    std::vector<AnchorGroup> anchor_groups;
    std::vector<std::uint32_t> lit;
    std::vector<std::uint32_t> fading;
    std::vector<std::uint32_t> flash;
    std::vector<std::uint32_t> keyed;
    // Per attachment: 0 keeps white, 3 takes the owner character's
    // multiplier, any other value follows the attachment colour rules.
    std::vector<std::uint8_t> colour_class;
    // The attachments of colour class 3, then those of the other classes
    // that are not kept white by their rule (dark, by their anchor, by the
    // rules that read the frame), each in order: the colour table's loops.
    std::vector<std::uint32_t> owner_coloured;
    std::vector<std::uint32_t> dark_coloured;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> anchor_coloured;  // (attachment, anchor)
    std::vector<std::uint32_t> frame_coloured;
    // The free objects with a glow code: (attachment, glow slot), in order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> glow;
    std::vector<std::uint32_t> owner;
    // The attachments carried on a bone of their owner's character, in order.
    std::vector<std::uint32_t> on_bone;
    bool any_keyed = false;
    // The attachment list the record was built for.
    std::uint64_t count = 0;
    const void* storage = nullptr;
};

// The colour rule of attachment `a`, the `i`th of its list.
RuleColoured colour_rule_of(const SceneInstance& a, std::uint32_t i);

// Classifies `attachments` (no cache).
AttachmentClasses classify_attachments(std::span<const SceneInstance> attachments);

// The scene's one copy of its attachment classes. The scene is read on the
// frame's thread while it is drawn, so the slot is taken for each call; a
// call that finds it taken is a re-entry, a broken invariant that stops the
// process.
class AttachmentClassCache {
public:
    AttachmentClassCache();
    AttachmentClassCache(AttachmentClassCache&&) noexcept;
    AttachmentClassCache& operator=(AttachmentClassCache&&) noexcept;
    ~AttachmentClassCache();

    // The classes of `attachments`: the cached record while the count and the
    // storage match, else a new one that replaces it.
    std::shared_ptr<const AttachmentClasses> get(std::span<const SceneInstance> attachments) const;
    // Forgets the cached record.
    void clear();
    // How many times the record was built; for tests and benchmarks.
    std::uint64_t builds() const;

private:
    struct Slot;
    std::unique_ptr<Slot> slot_;
};

}  // namespace gw::scene
