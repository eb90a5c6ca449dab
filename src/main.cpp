// glasswingport: the launcher, or the game when an argument is --game.
#include "app/entry/process_entry.hpp"
#include "core/page_advice.hpp"
#include "platform/memory.hpp"

int main(int argc, char** argv) {
    // A level's collision tables are tens of megabytes written once: large
    // pages spare most of the faults of their first writes.
    gw::set_large_table_advice(&gw::platform::advise_large_pages);
    return gw::app::process_entry(argc, argv);
}
