// Memory for a system without large pages: the advice changes nothing.
#include "platform/memory.hpp"

namespace gw::platform {

void advise_large_pages(void*, std::size_t) noexcept {}

}  // namespace gw::platform
