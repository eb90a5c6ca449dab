/*
 * Makes three inputs: a script entry with streams and keys, an entry from a spec left at its
 * defaults, and the bare instruction bytes without an entry around them. The same byte list serves
 * the first and the last, so an instruction added to it reaches both.
 */
#include "seeds/seeds.hpp"
#include "support/level/level_records.hpp"

GW_SEEDS(nis_script) {
    namespace t = gw::test;
    // One instruction of every decoded kind, each whole.
    const std::vector<std::uint8_t> all_ops{
        4, 0x10, 0, 0, 5, 0x20, 0, 0, 6, 0x34, 0x12, 0,                  //
        7, 1, 0, 0, 0, 1, 9, 1, 4, 2, 10, 0, 0, 0, 11, 0, 0, 0, 0,       //
        9, 0, 10, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 12, 0,          //
        13, 1, 4, 0, 9, 0, 0, 15, 0, 18, 1, 7, 0x78, 0x56, 0x34, 0x12, 0, //
        19, 5, 0, 0, 0, 0, 20, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 0, 0, 0,
        21, 0, 22, 1, 0, 0, 0, 1, 0, 4, 0, 23, 0, 24, 0, 5, 6, 0,         //
        26, 0, 27, 9, 0, 0, 0, 1, 2, 0, 29, 0, 30, 9, 0, 0, 0, 0x22, 0x11, 0, 8};
    t::NisScriptSpec script;
    script.flag = 1;
    script.loop_start = 2;
    script.end_time = 300;
    // The second stream is empty, and the third stops after 19, 5, where all_ops goes on with four
    // zeros before 20.
    script.streams = {{1, 2, all_ops}, {3, 4, {}}, {5, 6, {19, 5}}};
    t::NisKeySpec key;
    key.values = {1, 2, 3, 4, 0, 0, 0, 1, 9};
    key.tag = {'C', 'A', 'M', '1'};
    key.time = 2.5f;
    script.keys = {key, key};
    script.gap = 8;
    t::NisScriptSpec empty;
    return {
        {"script", t::nis_script_entry(script)},
        {"empty", t::nis_script_entry(empty)},
        {"stream", all_ops},
    };
}
