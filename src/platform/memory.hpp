// How the system maps memory the program already owns.
#pragma once

#include <cstddef>

namespace gw::platform {

// Asks the system to back the block with large pages where it can: fewer
// faults while the block is first written and fewer address-translation
// misses after. Only the whole large pages inside the block are advised, so
// no memory outside it is affected; a block holding none, a system without
// large pages or a refusal leaves everything as it was. Contents are never
// touched.
void advise_large_pages(void* data, std::size_t bytes) noexcept;

}  // namespace gw::platform
