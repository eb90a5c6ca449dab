// Seeds of the text table target.
#include "seeds/seeds.hpp"
#include "support/text/text_table_builder.hpp"

GW_SEEDS(text_table) {
    gw::test::TextTableBuilder b;
    b.add_string("Start");
    b.add_string("Mission %d of %s: 100%% \x92" "done\x85");
    b.add_string("Score %x %c %q");
    b.add_string("");
    b.fixups({0, 2, 0xFFFFFFFFu});
    // The second table is given no fixups and ends in raw bytes instead of an added string, so the
    // two seeds differ in both respects.
    gw::test::TextTableBuilder bare;
    bare.add_string("Hello");
    bare.add_raw("tail without end");
    return {{"strings", b.build().bytes}, {"no-fixups", bare.build().bytes}};
}
