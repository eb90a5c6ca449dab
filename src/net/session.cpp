#include "net/session.hpp"

namespace gw::net {

std::expected<SharedSession, std::string> bind_session(std::uint16_t /*port*/) {
    return std::unexpected(std::string("network play is not built yet"));
}

}  // namespace gw::net
