/*
 * Assembles three scripts for the player target: a long one that uses many instructions, one that
 * nests itself and one whose streams break off. Each is a ScriptFile whose streams are byte
 * strings from ScriptAsm, written in the order of the chained calls.
 */
#include "seeds/seeds.hpp"
#include "support/script/script_asm.hpp"

GW_SEEDS(script_player) {
    namespace t = gw::test;
    // The fuzz target reads every script under this id, so nesting it nests itself.
    constexpr std::uint32_t SELF = 0x06000100;
    t::ScriptKey k0, k1;
    k1.frame = 30;
    k1.position = {1, 2, 3};
    // Four parts of length 1, as a rotation quaternion needs: 0.7071068 squared is 0.5, and it
    // comes twice.
    k1.rotation = {0, 0.7071068f, 0, 0.7071068f};
    t::ScriptFile cut;
    cut.length = 60;
    cut.loop_start = 5;
    cut.auto_fade = 1;
    cut.keys = {k0, k1};
    cut.streams = {
        {0, 1, t::ScriptAsm{}.actor(1, 0xF0, {1, 2, 3, 4, 5, 6}, {}, true).wait(40).release_actor().end(50).bytes()},
        {0, 1, t::ScriptAsm{}.camera(0, 2, true).wait(55).camera_end().bytes()},
        {0, 1, t::ScriptAsm{}.point(3, 0).anim(1, 2, 5).command(11, {1}).command(6, {1}).bytes()},
        {1, 0,
         t::ScriptAsm{}
             .sound(0x42)
             .line(9, 9)
             .stop_sounds()
             .command(13, {5, 1})
             .command(17, {5, 6, 7, 1})
             .rect(1, 2, 3, 4, 6, 7)
             .fade(10.0f)
             .command(3, {2})
             .command(40, {1})
             .mark_end()
             .bytes()},
        {0, 1, t::ScriptAsm{}.nested(SELF, 0).wait(20).release_nested().end(58).bytes()},
    };
    t::ScriptFile self;
    self.length = 10;
    // Nothing waits or releases before the end, and what is nested is this script again, so the
    // script itself sets no limit on the depth; that has to come from the player.
    self.streams = {{1, 0, t::ScriptAsm{}.nested(SELF).end(9).bytes()}};
    t::ScriptFile truncated;
    truncated.length = 5;
    // Neither stream closes with end(), and actor gets one value here where cut gives it six.
    truncated.streams = {{1, 0, t::ScriptAsm{}.line(1, 1).actor(1, 2, {7}, {}, false, 9).bytes()},
                         {1, 0, t::ScriptAsm{}.command(9, {1, 2}, 5).bytes()}};
    return {
        {"cut_scene", cut.bytes()},
        {"self_nesting", self.bytes()},
        {"truncated", truncated.bytes()},
    };
}
