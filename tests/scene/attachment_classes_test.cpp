/*
 * Checks how a scene's attachments are sorted into plain items, link groups, anchor groups and
 * colour classes. The main test sorts 500 random lists with classify_attachments and compares each
 * result with a plain reading that handles one attachment at a time, so the two must share no code
 * to be a real check. The later tests follow the result onwards: the scene keeps one shared copy
 * until its list changes, and pose_palette_items uses the groups to choose which matrices to
 * write. The last test covers the lookup of script objects by key and the conversion of their
 * opacity to a byte.
 */
#include "scene/attachment_classes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <random>
#include <set>

#include "scene/palette_items.hpp"
#include "scene/scene.hpp"

namespace gw::scene {
namespace {

// A random attachment: every field the classes read, drawn from small sets
// so that each rule meets both of its sides.
SceneInstance random_attachment(std::mt19937& random) {
    // Gives a number from 0 to n - 1, so n must not be zero. The small ranges matter: they make
    // equal keys common, and groups with several members would hardly ever appear without them.
    const auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
    SceneInstance a;
    a.kind = pick(5) == 0 ? 1 : 0;
    a.object_id = pick(4);
    // Pool kinds run from 0 to 9 to reach each branch of the colour rules, while only three slot
    // numbers exist, so several items often share an anchor.
    if (pick(3) == 0) a.pool_slot = PoolSlot{pick(3), static_cast<std::uint8_t>(pick(10)), 0x100u + pick(3)};
    // The low bits hold a code from 0 to 2, and one time in four the top bit is set as well, which
    // read_rules takes as the mark of a strand.
    if (pick(3) == 0)
        a.projectile_slot = ModelSlot{static_cast<std::uint16_t>(pick(3) | (pick(4) == 0 ? 0x8000u : 0u)), pick(3)};
    a.script_bound = pick(4) == 0 ? 1 : 0;
    a.flash = pick(6) == 0 ? 1 : 0;
    a.owner = pick(7);
    a.detached = static_cast<std::uint8_t>(pick(2));
    a.light_flag = pick(8) == 0 ? 1 : 0;
    a.special = pick(8) == 0 ? 1 : 0;
    a.grouping_off = pick(6) == 0 ? 1 : 0;
    if (pick(5) == 0) a.particle_slot = ModelSlot{static_cast<std::uint16_t>(pick(3)), pick(3)};
    return a;
}

// The rules read one attachment at a time.
struct Reading {
    // Where an item is listed. An item has exactly one place, so the plain list, the link groups
    // and the anchor groups never share an index.
    enum class Place { Plain, Link, Anchor } place = Place::Plain;
    std::uint8_t colour_class = 0;
};
// Decides place and colour class in two separate chains, and in both the first matching rule wins.
// The chains don't read the same fields: light_flag makes an item plain without touching its
// colour class, and flash sets the class to 0 without moving the item.
Reading read_rules(const SceneInstance& a) {
    const bool link = a.projectile_slot.has_value();
    const bool strand = link && (a.projectile_slot->slot & 0x8000) != 0;
    Reading r;
    // Tested first because these three override any slot. An item with light_flag set and a link
    // code of 1 is plain, not part of link group 1.
    if (a.light_flag != 0 || a.kind == 1 || a.special != 0) {
        r.place = Reading::Place::Plain;
    } else if (link) {
        r.place = a.grouping_off != 0 || strand ? Reading::Place::Plain : Reading::Place::Link;
    } else if (a.pool_slot) {
        // Only pool kinds 0 and 2 form anchor groups. A kind 3 item stays plain even though it has
        // a slot.
        const bool grouped = (a.pool_slot->pool_kind == 0 || a.pool_slot->pool_kind == 2) && a.grouping_off == 0;
        r.place = grouped ? Reading::Place::Anchor : Reading::Place::Plain;
    }
    if (a.flash != 0 || a.kind == 1) {
        r.colour_class = 0;
    } else if (link) {
        r.colour_class = 0;  // a strand, or a link key the scene gives no class
    } else if (a.pool_slot && std::set<int>{2, 4, 5, 7}.contains(a.pool_slot->pool_kind)) {
        // Kinds 0, 1, 3 and 6 match neither pool rule and fall through to the script and detached
        // tests. So a kind 3 item that is unbound and not detached gets class 3, and the same item
        // detached gets class 1.
        r.colour_class = 0;
    } else if (a.pool_slot && (a.pool_slot->pool_kind == 8 || a.pool_slot->pool_kind == 9)) {
        r.colour_class = 1;
    } else if (a.script_bound != 0) {
        r.colour_class = 1;
    } else {
        r.colour_class = a.detached == 0 ? 3 : 1;
    }
    return r;
}

TEST(AttachmentClasses, EveryListAgreesWithADirectReadingOfTheRules) {
    // The fixed seed makes a failing list come back on the next run, and the traced list number
    // says which one it was.
    std::mt19937 random(500);
    for (int list = 0; list < 500; ++list) {
        SCOPED_TRACE(list);
        // Sizes run from 0 to 39, so the empty list is covered too.
        std::vector<SceneInstance> attachments(random() % 40);
        for (SceneInstance& a : attachments) a = random_attachment(random);
        const AttachmentClasses c = classify_attachments(attachments);

        std::vector<std::uint32_t> plain, lit, fading, flash, keyed, owner, on_bone;
        std::vector<std::uint8_t> classes;
        // Groups are expected in the order their code first appears. The map beside it sorts by
        // code, so the order has to be kept separately: codes 2, 0, 2 must give groups 2, 0.
        std::vector<std::uint16_t> link_order;
        std::map<std::uint16_t, std::vector<std::uint32_t>> links;
        std::vector<std::pair<std::uint8_t, std::uint64_t>> anchor_order;
        std::map<std::pair<std::uint8_t, std::uint64_t>, std::vector<std::pair<std::uint32_t, std::uint32_t>>> anchors;
        for (std::uint32_t i = 0; i < attachments.size(); ++i) {
            const SceneInstance& a = attachments[i];
            const Reading r = read_rules(a);
            if (r.place == Reading::Place::Plain) {
                plain.push_back(i);
                if (a.light_flag != 0) lit.push_back(i);
                if (a.projectile_slot && (a.projectile_slot->slot & 0x8000) != 0) fading.push_back(i);
            } else if (r.place == Reading::Place::Link) {
                // The lookup has to come before the next line, because operator[] inserts the code
                // and would make every link look already seen.
                if (!links.contains(a.projectile_slot->slot)) link_order.push_back(a.projectile_slot->slot);
                links[a.projectile_slot->slot].push_back(i);
            } else {
                const std::pair<std::uint8_t, std::uint64_t> key{a.pool_slot->pool_kind, a.pool_slot->slot};
                if (!anchors.contains(key)) anchor_order.push_back(key);
                // An anchor group keeps the model id next to each index, since items on one anchor
                // can ask for different models.
                anchors[key].emplace_back(i, a.pool_slot->model_id);
            }
            // From here on the lists ignore the item's place: a flashing item in a link group is
            // still in the flash list, and owner and colour class get one entry per attachment.
            if (a.flash != 0) flash.push_back(i);
            if (a.script_bound != 0) keyed.push_back(i);
            owner.push_back(a.owner);
            // On a bone: a plain model, in no pool, particle or projectile
            // slot, and bound to no script object.
            if (a.kind == 0 && !a.pool_slot && !a.particle_slot && !a.projectile_slot && a.script_bound == 0)
                on_bone.push_back(i);
            classes.push_back(r.colour_class);
        }
        EXPECT_EQ(c.plain, plain);
        EXPECT_EQ(c.lit, lit);
        EXPECT_EQ(c.fading, fading);
        EXPECT_EQ(c.flash, flash);
        EXPECT_EQ(c.keyed, keyed);
        EXPECT_EQ(c.owner, owner);
        EXPECT_EQ(c.on_bone, on_bone);
        EXPECT_EQ(c.colour_class, classes);
        EXPECT_EQ(c.any_keyed, !keyed.empty());
        // Fatal on a mismatch, because the loop below indexes link_groups by the expected count.
        ASSERT_EQ(c.link_groups.size(), link_order.size());
        for (std::size_t g = 0; g < link_order.size(); ++g) {
            EXPECT_EQ(c.link_groups[g].code, link_order[g]);
            EXPECT_EQ(c.link_groups[g].items, links[link_order[g]]);
        }
        ASSERT_EQ(c.anchor_groups.size(), anchor_order.size());
        for (std::size_t g = 0; g < anchor_order.size(); ++g) {
            EXPECT_EQ(c.anchor_groups[g].kind, anchor_order[g].first);
            EXPECT_EQ(c.anchor_groups[g].anchor, anchor_order[g].second);
            EXPECT_EQ(c.anchor_groups[g].items, anchors[anchor_order[g]]);
        }
        EXPECT_EQ(c.count, attachments.size());
        // The result remembers the address and length of the list it was made from. The next test
        // changes each of the two on its own and expects a new result.
        EXPECT_EQ(c.storage, attachments.data());
    }
}

TEST(AttachmentClasses, TheScenesCopyIsSharedUntilTheListChanges) {
    Scene scene;
    scene.instances.resize(3);
    // Room for ten keeps the later emplace_back from moving the storage, so that step changes the
    // count alone.
    scene.instances.reserve(10);
    const std::shared_ptr<const AttachmentClasses> first = scene.attachment_classes();
    EXPECT_EQ(scene.attachment_classes(), first);
    EXPECT_EQ(scene.item_palette_cache.builds(), 1u);
    EXPECT_EQ(first->plain, (std::vector<std::uint32_t>{0, 1, 2}));

    // Another count in the same storage.
    scene.instances.emplace_back();
    const std::shared_ptr<const AttachmentClasses> second = scene.attachment_classes();
    // Comparing pointers is sound here because first is still held: its record can't be freed and
    // its address can't be used again for the second one.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->plain.size(), 4u);
    // The same count in other storage.
    std::vector<SceneInstance> moved(scene.instances.begin(), scene.instances.end());
    // After the swap, moved owns the old buffer and keeps it alive, so the scene's four items
    // really sit at another address.
    scene.instances.swap(moved);
    EXPECT_NE(scene.attachment_classes(), second);
    EXPECT_EQ(scene.item_palette_cache.builds(), 3u);
    // A record a caller still holds outlives the cache's replacement.
    EXPECT_EQ(first->count, 3u);

    // Neither the count nor the storage changes this time, so only the clear can cause the fourth
    // build. The build counter itself survives the clear.
    scene.item_palette_cache.clear();
    scene.attachment_classes();
    EXPECT_EQ(scene.item_palette_cache.builds(), 4u);
}

// A grouped scene: link groups on the projectiles, anchor groups on the
// keyed objects and the effect draw list, and plain items between them.
TEST(AttachmentClasses, AGroupedScenePosesExactlyTheItemsItsGroupsAdmit) {
    Scene scene;
    sim::Sim& s = scene.sim.emplace();
    s.drones.shots.resize(4);
    s.drones.shots[1].flight = 1;  // drawn
    s.drones.shots[2].flight = 2;  // not drawn
    s.drones.keyed_objects = {{0, {0x100, IDENTITY}}, {1, {0x200, IDENTITY}}};
    s.drones.effects.debris.resize(1);
    s.drones.effects.debris[0].model = 0x300;
    const std::vector<EffectDrawEntry> effects{{1, 0, 0}, {0, 0, 0}};

    const auto linked = [](std::uint16_t code) {
        SceneInstance a;
        a.projectile_slot = ModelSlot{code, 0x600};
        return a;
    };
    const auto anchored = [](std::uint64_t anchor, std::uint8_t kind, std::uint32_t model) {
        SceneInstance a;
        a.pool_slot = PoolSlot{anchor, kind, model};
        return a;
    };
    // Kind 1 makes this item plain, so it is posed whatever the groups around it decide.
    SceneInstance plain_key;
    plain_key.kind = 1;
    plain_key.object_id = 6144;
    scene.instances = {linked(1), linked(2),          anchored(0, 0, 0x100), anchored(0, 0, 0x200),
                       plain_key, anchored(1, 0, 0x200), anchored(0, 2, 0x300), anchored(1, 2, 0x300),
                       linked(1), anchored(0, 2, 0x301)};
    const std::shared_ptr<const AttachmentClasses> classes = scene.attachment_classes();
    // Links 1 and 2 make two groups, with items 0 and 8 sharing the first. The anchors are (kind
    // 0, slot 0), (0, 1), (2, 0) and (2, 1); items 6 and 9 share one although their models differ.
    ASSERT_EQ(classes->link_groups.size(), 2u);
    ASSERT_EQ(classes->anchor_groups.size(), 4u);

    ItemContext context;
    context.frame.scene = &scene;
    context.effects = &effects;
    // The context holds bare pointers, so classes, effects and the scene must all outlive it.
    context.classes = classes.get();
    // A matrix that marks an untouched entry. Items that are not admitted must still hold it after
    // posing, which shows that they were skipped and not reset.
    const Mat4 sentinel{{{7.0f, 0.0f, 0.0f, 0.0f}, {}, {}, {0.0f, 7.0f, 0.0f, 1.0f}}};
    std::vector<Mat4> palette(scene.instances.size(), sentinel);
    pose_palette_items(context, palette);

    // Per item: posed when plain, when its link's shot is drawn, or when its
    // anchor shows its sub key's model.
    const std::vector<bool> admitted{true, false, true, false, true, true, true, false, true, false};
    for (std::size_t i = 0; i < scene.instances.size(); ++i) {
        SCOPED_TRACE(i);
        // The expected matrix comes from the single-item function, so the grouped path must give
        // exactly what posing the item alone gives.
        const Mat4 expected = admitted[i] ? pose_palette_item(context, i, scene.instances[i]) : sentinel;
        EXPECT_EQ(palette[i], expected);
    }
}

TEST(ScriptObjectMap, WalksFromTheLastObjectSkippingActorsAndOtherKinds) {
    sim::Sim s;
    // The mark goes into the matrix translation so that the checks can tell which list entry each
    // result came from.
    const auto object = [](std::uint32_t index, float opacity, float mark) {
        script::ActorEntity a;
        a.script_id = 0x6000010;
        a.stream = 2;
        a.id = index;
        a.extra = opacity;
        a.matrix = IDENTITY;
        a.matrix[3][0] = mark;
        return script::ScriptEntity{a};
    };
    auto& list = s.drones.script_scene.entities;
    list = {object(5, 1.0f, 0.0f), object(5, 0.5f, 1.0f), script::ScriptEntity{script::CameraEntity{}},
            object(5, -2.0f, 3.0f), object(6, 2.0f, 4.0f), object(5, 0.25f, 5.0f)};
    // The number is a position in the entity list, not an object id: the other objects with id 5
    // stay in the map.
    s.cutscene_skips = {5};  // the last object is driven as an actor
    const ScriptObjectMap map = script_object_map(s);
    ASSERT_EQ(map.size(), 2u);
    const std::vector<ScriptObjectEntry>& fives = map.at({0x6000010, 2, 5});
    ASSERT_EQ(fives.size(), 3u);
    EXPECT_EQ(fives[0].matrix[3][0], 3.0f);
    EXPECT_EQ(fives[1].matrix[3][0], 1.0f);
    EXPECT_EQ(fives[2].matrix[3][0], 0.0f);
    EXPECT_EQ(fives[0].alpha, 0);    // negative
    EXPECT_EQ(fives[1].alpha, 128);  // 127.5 rounds up
    EXPECT_EQ(fives[2].alpha, 255);
    EXPECT_EQ(map.at({0x6000010, 2, 6})[0].alpha, 254);  // 510: its low byte

    // The last argument counts along the same backward walk, from zero. Number 1 is the object
    // with opacity 0.5; number 3 is past the three entries and gives no value, as does a stream
    // without objects.
    EXPECT_EQ(script_object_alpha(s, 0x6000010, 2, 5, 1), std::optional<std::uint8_t>{128});
    EXPECT_EQ(script_object_alpha(s, 0x6000010, 2, 5, 3), std::nullopt);
    EXPECT_EQ(script_object_alpha(s, 0x6000010, 3, 5, 0), std::nullopt);

    // 1e10 times 255 is a multiple of 256, so a wrapped product would give 0. The expected 255
    // shows that the conversion stops at a limit before the low byte is taken.
    const std::pair<float, std::uint8_t> alphas[] = {{std::numeric_limits<float>::quiet_NaN(), 0},
                                                     {1e10f, 255},
                                                     {0.0f, 0},
                                                     {1.0f / 255.0f, 1}};
    for (const auto& [opacity, alpha] : alphas) {
        list = {object(1, opacity, 0.0f)};
        EXPECT_EQ(script_object_map(s).begin()->second.at(0).alpha, alpha) << opacity;
    }
}

}  // namespace
}  // namespace gw::scene
