// Port forwarding through a UPnP Internet Gateway Device: the SSDP search
// for gateways on the local network, the device description and its WAN
// connection service, and the SOAP actions that open, report and close a
// UDP port mapping. Every call blocks its thread and keeps no state between
// calls; a gateway record can be used from any thread after it was built.
//
// A gateway is believed only about itself: an SSDP answer counts when its
// LOCATION names the answering address, and the control URL must lie on
// that same host, so no device on the network can point the client at
// another machine (this one's loopback services included).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/http_client.hpp"
#include "net/local_address.hpp"
#include "platform/socket.hpp"

namespace gw::net {

inline constexpr std::string_view UPNP_SSDP_ADDR = "239.255.255.250:1900";
inline constexpr std::chrono::milliseconds UPNP_RECEIVE_TIMEOUT{100};
inline constexpr std::size_t UPNP_ANSWER_BUFFER = 2048;
inline constexpr std::array<std::string_view, 5> UPNP_SEARCH_TARGETS{
    "urn:schemas-upnp-org:device:InternetGatewayDevice:1",
    "urn:schemas-upnp-org:device:InternetGatewayDevice:2",
    "urn:schemas-upnp-org:service:WANIPConnection:1",
    "urn:schemas-upnp-org:service:WANIPConnection:2",
    "urn:schemas-upnp-org:service:WANPPPConnection:1",
};
// One external port and the nine after it are asked of each gateway.
inline constexpr std::uint16_t UPNP_PORT_TRIES = 10;
inline constexpr std::uint32_t UPNP_FAULT_CONFLICT = 718;
inline constexpr std::uint32_t UPNP_FAULT_ONLY_PERMANENT = 725;

struct UpnpGateway {
    // The LOCATION the description was read from, as received.
    std::string location;
    // The control URL's absolute path; always begins with "/".
    std::string control_path;
    std::string service_type;
    platform::SocketAddress control_addr;
    // This end of the description's connection; none over IPv6.
    std::optional<Ipv4> local_ipv4;
    bool operator==(const UpnpGateway&) const = default;
};

struct UpnpMapping {
    UpnpGateway gateway;
    Ipv4 external_ip{};
    std::uint16_t external_port = 0;
    // 0 is a permanent mapping.
    std::uint32_t lease_secs = 0;
};

// A SOAP argument (name, value); values go in unescaped.
using SoapArguments = std::vector<std::pair<std::string, std::string>>;

// The trimmed text of the first start tag whose local name (after the last
// ":") is `name`, up to the next "</"; end tags and self-closing tags never
// match. A view into `xml`.
std::optional<std::string_view> xml_element_text(std::string_view xml, std::string_view name);

namespace Upnp {

// The M-SEARCH datagram for one search target.
std::string search_request(std::string_view target);
// The LOCATION of one SSDP answer from `from`, when it counts: present,
// an "http://" URL whose host is the IPv4 literal of `from`, and neither a
// loopback nor the unspecified address.
std::optional<std::string> answer_location(std::string_view answer, const platform::SocketAddress& from);

// Searches for `window` and gives the LOCATIONs heard, without duplicates,
// in rank order (`rank_locations`); `NoGateway` when none.
std::expected<std::vector<std::string>, UpnpError> discover(std::string_view ssdp_addr,
                                                            std::chrono::nanoseconds window);

// The first WANIPConnection service of any version, else the first
// WANPPPConnection one: (service type, control URL).
std::optional<std::pair<std::string, std::string>> find_wan_service(std::string_view description);

// Where a control URL is sent: host and port, and an absolute path.
struct ControlPlace {
    std::string host_port;
    std::string path;
    bool operator==(const ControlPlace&) const = default;
};
// An absolute "http://" control URL as it stands; else the host of the
// description's URLBase (when it is an "http://" URL), else the LOCATION's,
// with the control URL taken from that host's root.
ControlPlace place_control_url(const HttpUrl& location, std::string_view description, std::string_view control_url);

std::expected<UpnpGateway, UpnpError> fetch_gateway(std::string_view location);

// The request body of one action.
std::string soap_envelope(std::string_view service_type, std::string_view action, const SoapArguments& arguments);
// The request headers of one action (Content-Type, then SOAPAction).
HttpHeaders soap_headers(std::string_view service_type, std::string_view action);
// The `Soap` error of an answer with a status other than 200.
UpnpError soap_fault(std::uint32_t status, std::string_view body);
// The answer's body on status 200 (a fault inside it is not looked for).
std::expected<std::string, UpnpError> soap_call(const UpnpGateway& gateway, std::string_view action,
                                                const SoapArguments& arguments);

SoapArguments mapping_arguments(std::uint16_t external_port, std::uint16_t internal_port, Ipv4 internal_client,
                                std::uint32_t lease);
// The lease granted: as asked, or 0 after a gateway that keeps only
// permanent mappings refused a timed one.
std::expected<std::uint32_t, UpnpError> add_port_mapping(const UpnpGateway& gateway, std::uint16_t external_port,
                                                         std::uint16_t internal_port, std::uint32_t lease);
std::expected<Ipv4, UpnpError> external_ip(const UpnpGateway& gateway);
std::expected<void, UpnpError> delete_port_mapping(const UpnpGateway& gateway, std::uint16_t external_port);

// Search, then each gateway in rank order: the port and up to nine after it
// while the gateway reports a conflict, then its external address. Once a
// mapping is granted the attempt ends there; a failed address query leaves
// the mapping in place.
std::expected<UpnpMapping, UpnpError> map_port(std::string_view ssdp_addr, std::uint16_t port, std::uint32_t lease,
                                               std::chrono::nanoseconds window);

}  // namespace Upnp

}  // namespace gw::net
