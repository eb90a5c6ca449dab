// A system without a desktop: no box is ever shown.
#include "platform/message_box.hpp"

namespace gw::platform {

bool show_error_message_box(const std::string&, const std::string&) { return false; }

}  // namespace gw::platform
