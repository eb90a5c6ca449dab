/*
 * Asks the local router over UPnP to forward a UDP port to this machine, and takes such a mapping
 * away again. map_port runs the whole path: discover collects description URLs by SSDP search,
 * fetch_gateway turns one into a checked control endpoint, and add_port_mapping and external_ip
 * then act on that endpoint through soap_call. No state is kept between calls; what later steps
 * need travels in UpnpGateway, so a gateway must be fetched before any action. Every network step
 * blocks its caller. Text read from devices is checked before it is put into a request, and
 * failures come back as UpnpError values.
 */
#include "net/upnp.hpp"

#include <string.h>

#include <algorithm>

#include "core/number_text.hpp"
#include "core/text.hpp"

namespace gw::net {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view SOAP_ENVELOPE_NS = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr std::string_view SOAP_ENCODING_NS = "http://schemas.xmlsoap.org/soap/encoding/";

// Space plus the range from tab to carriage return, compared directly so that neither the locale
// nor a negative char value matters.
bool ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool is_multicast(const platform::SocketAddress& address) {
    // The top four bits decide: 239 & 0xF0 is 0xE0, so first octets 224 to 239 count as multicast.
    if (const auto v4 = address.ipv4()) return ((*v4)[0] & 0xF0) == 0xE0;
    return address.octets()[0] == 0xFF;
}

// Ports are left out on purpose: a device may answer the search from one port and serve its
// description or control URL on another.
bool same_host(const platform::SocketAddress& a, const platform::SocketAddress& b) {
    return a.family() == b.family() && a.octets() == b.octets();
}

// The service type goes into a header and an attribute, the control path
// into the request line: a device must not be able to write either.
bool safe_in_request(std::string_view text) {
    return text.find_first_of("\r\n \"<>") == std::string_view::npos;
}

std::string port_text(std::uint32_t value) { return std::to_string(value); }

}  // namespace

// Returns the trimmed text of the first element whose name matches once any namespace prefix is
// removed. For "errorCode" in "<u:errorCode>718</u:errorCode>" the name is found at 3, its tag
// spans 0 to 12, and the text from 13 up to the next "</" is "718". The result is a view into xml,
// so xml must outlive it. An empty name, or one with angle brackets, finds nothing.
std::optional<std::string_view> xml_element_text(std::string_view xml, std::string_view name) {
    // The scan walks the tags in order: each opens at the first "<" after
    // the last tag's ">" and closes at the first ">" after it. Only a tag
    // holding the name can match, so the walk jumps from one occurrence of
    // the name to the next and finds the tag around it: a ">" is always
    // either a tag's end or text, so the tag around an occurrence opens at
    // the first "<" after the last ">" before it. A description is read
    // once per gateway, but a SOAP answer's few elements are looked up in
    // texts that can be long.
    if (name.empty() || name.find_first_of("<>") != std::string_view::npos) return std::nullopt;
    std::size_t at = 0;
    for (;;) {
        const std::size_t hit = xml.find(name, at);
        if (hit == std::string_view::npos) return std::nullopt;
        const void* last_close = hit > at ? ::memrchr(xml.data() + at, '>', hit - at) : nullptr;
        const std::size_t from =
            last_close ? static_cast<std::size_t>(static_cast<const char*>(last_close) - xml.data()) + 1 : at;
        const std::size_t open = xml.find('<', from);
        if (open == std::string_view::npos || open > hit) {
            // No "<" lies between the last ">" and this occurrence, so restarting one character on
            // loses no tag that could hold a later one.
            at = hit + 1;  // text: no tag holds this occurrence
            continue;
        }
        const std::size_t close = xml.find('>', open + 1);
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view tag = xml.substr(open + 1, close - open - 1);
        std::size_t first = 0;
        while (first < tag.size() && ascii_space(tag[first])) ++first;
        // The token ends at the first white space, which keeps attributes out of the name
        // comparison.
        std::size_t end = first;
        while (end < tag.size() && !ascii_space(tag[end])) ++end;
        const std::string_view token = tag.substr(first, end - first);
        const std::size_t colon = token.rfind(':');
        const std::string_view local = colon == std::string_view::npos ? token : token.substr(colon + 1);
        // A self-closing tag holds no text, with or without a space before its "/".
        const bool self_closing = tag.ends_with('/');
        // The "/" test matters for prefixed closing tags: "/u:errorCode" also ends in the local
        // name "errorCode" and would otherwise pass as an opening tag.
        if (local == name && !token.starts_with('/') && !self_closing) {
            const std::size_t text_end = xml.find("</", close + 1);
            if (text_end == std::string_view::npos) return std::nullopt;
            return trim_white_space(xml.substr(close + 1, text_end - close - 1));
        }
        // The whole tag is skipped, even if the name occurs in it again, so the next search starts
        // outside any tag.
        at = close + 1;
    }
}

namespace Upnp {

// The empty line at the end closes the header block. The target is inserted as it stands, so it
// must hold no line break.
std::string search_request(std::string_view target) {
    // The HOST line is the standard group whatever address the search goes to.
    return "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nST: " + std::string(target) +
           "\r\nMAN: \"ssdp:discover\"\r\nMX: 2\r\n\r\n";
}

// Accepts a LOCATION only when it is an HTTP URL whose IPv4 host is the sender of the answer, so
// one machine cannot point the later requests at another.
std::optional<std::string> answer_location(std::string_view answer, const platform::SocketAddress& from) {
    std::optional<std::string> location = header_value(answer, "location");
    if (!location) return std::nullopt;
    const std::optional<HttpUrl> url = parse_http_url(*location);
    if (!url) return std::nullopt;
    const std::optional<platform::SocketAddress> host = platform::SocketAddress::parse(url->host_port);
    if (!host || !host->ipv4() || !same_host(*host, from)) return std::nullopt;
    const Ipv4 octets = *host->ipv4();
    // Loopback and the all-zero address are refused even when the sender matches, since neither
    // names a router on the network.
    if (octets[0] == 127 || octets == Ipv4{}) return std::nullopt;
    return location;
}

// Sends one search per target, then listens until the window has passed, even after a first
// answer, so that slower gateways are heard too. On success the list is never empty and holds each
// URL once.
std::expected<std::vector<std::string>, UpnpError> discover(std::string_view ssdp_addr,
                                                            std::chrono::nanoseconds window) {
    const std::optional<platform::SocketAddress> target = platform::SocketAddress::parse(ssdp_addr);
    if (!target) return std::unexpected(UpnpError::Io{"bad ssdp addr " + std::string(ssdp_addr)});
    // For a multicast search the socket is bound to the outward interface's address and sends
    // through it, so that the search leaves on the right network of a machine with several. If the
    // probe finds none, the socket is bound to any address.
    const std::optional<Ipv4> local = is_multicast(*target) ? outgoing_interface_probe() : std::nullopt;
    // The socket closes itself on every path out.
    auto socket = platform::UdpSocket::bind(platform::SocketAddress::from_ipv4(local.value_or(Ipv4{}), 0));
    if (!socket) return std::unexpected(UpnpError::Io{socket.error().text});
    // Blocking receives with a timeout let the loop sleep between answers and still wake to check
    // the window; the last receive may overrun it by about one timeout.
    if (auto set = socket->set_nonblocking(false); !set) return std::unexpected(UpnpError::Io{set.error().text});
    if (auto set = socket->set_receive_timeout(static_cast<std::uint32_t>(UPNP_RECEIVE_TIMEOUT.count())); !set)
        return std::unexpected(UpnpError::Io{set.error().text});
    if (local) (void)socket->set_multicast_interface(*local);
    for (const std::string_view search_target : UPNP_SEARCH_TARGETS) {
        const std::string request = search_request(search_target);
        // A failed send leaves the other targets to be asked.
        (void)socket->send_to(*target, {reinterpret_cast<const std::uint8_t*>(request.data()), request.size()});
    }
    std::vector<std::string> locations;
    std::array<std::uint8_t, UPNP_ANSWER_BUFFER> buffer{};
    const auto start = Clock::now();
    while (Clock::now() - start < window) {
        const auto got = socket->receive_wait(buffer);
        // A timeout or failed receive just leads back to the window check. A truncated answer is
        // dropped because its URL could be cut short.
        if (!got || got->truncated) continue;
        const std::string answer = utf8_lossy(std::span<const std::uint8_t>(buffer.data(), got->size));
        std::optional<std::string> location = answer_location(answer, got->from);
        // A device that answers several search targets sends the same URL more than once.
        if (location && std::ranges::find(locations, *location) == locations.end())
            locations.push_back(std::move(*location));
    }
    if (locations.empty()) return std::unexpected(UpnpError::NoGateway{});
    // The interface is probed again here because a search sent to a unicast address made no probe
    // above.
    if (locations.size() >= 2) rank_locations(locations, outgoing_interface_probe());
    return locations;
}

// Picks the service type and control URL to use. The first WANIPConnection wins at once; the first
// WANPPPConnection is held back and returned only if no IP service follows, so a PPP service
// listed before an IP one still loses.
std::optional<std::pair<std::string, std::string>> find_wan_service(std::string_view description) {
    constexpr std::string_view OPEN = "<service>", CLOSE = "</service>";
    std::optional<std::pair<std::string, std::string>> held;
    std::size_t at = description.find(OPEN);
    while (at != std::string_view::npos) {
        const std::size_t begin = at + OPEN.size();
        const std::size_t next = description.find(OPEN, begin);
        // The piece ends at the next service's opening or at its own closing tag, whichever comes
        // first, so a service without a controlURL cannot borrow its neighbour's.
        std::string_view piece = description.substr(begin, next == std::string_view::npos ? next : next - begin);
        piece = piece.substr(0, piece.find(CLOSE));
        // Moved on before the checks below, so that their continue cannot loop on the same
        // service.
        at = next;
        const auto type = xml_element_text(piece, "serviceType");
        const auto control = xml_element_text(piece, "controlURL");
        if (!type || !control) continue;
        if (type->find(":WANIPConnection:") != std::string_view::npos)
            return std::pair{std::string(*type), std::string(*control)};
        if (!held && type->find(":WANPPPConnection:") != std::string_view::npos)
            held = std::pair{std::string(*type), std::string(*control)};
    }
    return held;
}

// An absolute control URL brings its own host and path. Otherwise the host comes from URLBase if
// that parses, else from the description's location. With a URLBase of port 5000 and path
// "/base/", the control URL "ctl/IP" gives that host and port with the path "/ctl/IP".
ControlPlace place_control_url(const HttpUrl& location, std::string_view description, std::string_view control_url) {
    if (std::optional<HttpUrl> absolute = parse_http_url(control_url))
        return ControlPlace{std::move(absolute->host_port), std::move(absolute->path)};
    std::string host_port = location.host_port;
    if (const auto base = xml_element_text(description, "URLBase")) {
        if (std::optional<HttpUrl> url = parse_http_url(*base)) host_port = std::move(url->host_port);
    }
    // Relative URLs are taken from the host's root; the base's own path is never joined in.
    std::string path = control_url.starts_with('/') ? std::string(control_url) : "/" + std::string(control_url);
    return ControlPlace{std::move(host_port), std::move(path)};
}

// Downloads the description and builds the gateway the SOAP calls use. The checks on the service
// type, the path and the host run before anything is stored, so later calls can rely on those
// fields.
std::expected<UpnpGateway, UpnpError> fetch_gateway(std::string_view location) {
    const std::optional<HttpUrl> url = parse_http_url(location);
    if (!url) return std::unexpected(UpnpError::Io{"bad location " + std::string(location)});
    auto answer = http_request(url->host_port, "GET", url->path, {}, {});
    if (!answer) return std::unexpected(answer.error());
    if (answer->status != 200)
        return std::unexpected(UpnpError::Io{"description HTTP " + std::to_string(answer->status)});
    auto service = find_wan_service(answer->body);
    if (!service) return std::unexpected(UpnpError::NoService{});
    ControlPlace place = place_control_url(*url, answer->body, service->second);
    if (!safe_in_request(service->first) || !safe_in_request(place.path))
        return std::unexpected(UpnpError::NoService{});
    auto addresses = platform::resolve_host_port(place.host_port);
    if (!addresses) return std::unexpected(UpnpError::Io{addresses.error()});
    if (addresses->empty()) return std::unexpected(UpnpError::NoService{});
    // Actions go only to the device that described itself.
    if (!same_host(addresses->front(), answer->peer_addr))
        return std::unexpected(UpnpError::Io{"control URL on another host"});
    UpnpGateway gateway;
    gateway.location = std::string(location);
    gateway.control_path = std::move(place.path);
    gateway.service_type = std::move(service->first);
    // The resolved address is kept rather than the host name, so later actions go to the very
    // address compared above without another look-up.
    gateway.control_addr = addresses->front();
    // This end of the description connection is the address the router can reach, and becomes the
    // internal client of the mappings. It is empty when the connection was not IPv4, and
    // add_port_mapping then refuses.
    gateway.local_ipv4 = answer->local_addr.ipv4();
    return gateway;
}

// Arguments are written in the order given and without escaping, so names and values must hold no
// markup characters. The service type lands in an attribute, which is why fetch_gateway screens
// it.
std::string soap_envelope(std::string_view service_type, std::string_view action, const SoapArguments& arguments) {
    std::string out = "<?xml version=\"1.0\"?>\r\n<s:Envelope xmlns:s=\"";
    out.append(SOAP_ENVELOPE_NS).append("\" s:encodingStyle=\"").append(SOAP_ENCODING_NS);
    out.append("\"><s:Body><u:").append(action).append(" xmlns:u=\"").append(service_type).append("\">");
    for (const auto& [name, value] : arguments) out.append("<" + name + ">" + value + "</" + name + ">");
    out.append("</u:").append(action).append("></s:Body></s:Envelope>");
    return out;
}

HttpHeaders soap_headers(std::string_view service_type, std::string_view action) {
    return {{"Content-Type", "text/xml; charset=\"utf-8\""},
            {"SOAPAction", "\"" + std::string(service_type) + "#" + std::string(action) + "\""}};
}

// The device's own errorCode replaces the HTTP status when it parses: status 500 with errorCode
// 718 gives 718, without one it stays 500. Callers decide on retries by this code.
UpnpError soap_fault(std::uint32_t status, std::string_view body) {
    std::uint32_t code = status;
    if (const auto text = xml_element_text(body, "errorCode")) {
        if (const auto number = parse_u32(*text)) code = *number;
    }
    const std::string description(xml_element_text(body, "errorDescription").value_or(""));
    return UpnpError::Soap{code, description};
}

std::expected<std::string, UpnpError> soap_call(const UpnpGateway& gateway, std::string_view action,
                                                const SoapArguments& arguments) {
    const std::string envelope = soap_envelope(gateway.service_type, action, arguments);
    auto answer = http_request(gateway.control_addr.text(), "POST", gateway.control_path,
                               soap_headers(gateway.service_type, action),
                               {reinterpret_cast<const std::uint8_t*>(envelope.data()), envelope.size()});
    if (!answer) return std::unexpected(answer.error());
    if (answer->status != 200) return std::unexpected(soap_fault(answer->status, answer->body));
    return std::move(answer->body);
}

// The empty remote host admits traffic from any sender, and a lease of 0 asks for a mapping that
// does not expire.
SoapArguments mapping_arguments(std::uint16_t external_port, std::uint16_t internal_port, Ipv4 internal_client,
                                std::uint32_t lease) {
    const std::string client = std::to_string(internal_client[0]) + "." + std::to_string(internal_client[1]) + "." +
                               std::to_string(internal_client[2]) + "." + std::to_string(internal_client[3]);
    return {{"NewRemoteHost", ""},
            {"NewExternalPort", port_text(external_port)},
            {"NewProtocol", "UDP"},
            {"NewInternalPort", port_text(internal_port)},
            {"NewInternalClient", client},
            {"NewEnabled", "1"},
            {"NewPortMappingDescription", "GlasswingPort"},
            {"NewLeaseDuration", std::to_string(lease)}};
}

// Returns the lease in force, which can differ from the one asked for. If 3600 is refused because
// the router grants only permanent mappings, a second request with 0 is made and 0 is returned,
// telling the caller that the mapping will not run out by itself.
std::expected<std::uint32_t, UpnpError> add_port_mapping(const UpnpGateway& gateway, std::uint16_t external_port,
                                                         std::uint16_t internal_port, std::uint32_t lease) {
    if (!gateway.local_ipv4) return std::unexpected(UpnpError::Io{"no local IPv4"});
    auto added = soap_call(gateway, "AddPortMapping",
                           mapping_arguments(external_port, internal_port, *gateway.local_ipv4, lease));
    if (added) return lease;
    // A request that already asked for 0 is not repeated, since the second would be identical.
    if (added.error().soap_code() != UPNP_FAULT_ONLY_PERMANENT || lease == 0) return std::unexpected(added.error());
    auto permanent = soap_call(gateway, "AddPortMapping",
                               mapping_arguments(external_port, internal_port, *gateway.local_ipv4, 0));
    if (!permanent) return std::unexpected(permanent.error());
    return 0u;
}

std::expected<Ipv4, UpnpError> external_ip(const UpnpGateway& gateway) {
    auto answer = soap_call(gateway, "GetExternalIPAddress", {});
    if (!answer) return std::unexpected(answer.error());
    // The port ":0" is added only for the address parser. Refusing a colon beforehand keeps out
    // text that carries its own port or is IPv6.
    const auto text = xml_element_text(*answer, "NewExternalIPAddress");
    // Four decimal octets and nothing else: "a.b.c.d" at most 15 characters.
    const auto address = text && text->size() <= 15 && text->find(':') == std::string_view::npos
                             ? platform::SocketAddress::parse(std::string(*text) + ":0")
                             : std::nullopt;
    if (!address || !address->ipv4()) return std::unexpected(UpnpError::Io{"no NewExternalIPAddress"});
    return *address->ipv4();
}

// Remote host, external port and protocol together identify a mapping, so they must equal those
// sent when it was added.
std::expected<void, UpnpError> delete_port_mapping(const UpnpGateway& gateway, std::uint16_t external_port) {
    auto deleted = soap_call(gateway, "DeletePortMapping",
                             {{"NewRemoteHost", ""}, {"NewExternalPort", port_text(external_port)}, {"NewProtocol", "UDP"}});
    if (!deleted) return std::unexpected(deleted.error());
    return {};
}

// Tries the gateways in the order discover gives and returns the first mapping granted, with the
// external address and port other machines should use. The external port can differ from the one
// asked for.
std::expected<UpnpMapping, UpnpError> map_port(std::string_view ssdp_addr, std::uint16_t port, std::uint32_t lease,
                                               std::chrono::nanoseconds window) {
    auto locations = discover(ssdp_addr, window);
    if (!locations) return std::unexpected(locations.error());
    UpnpError last = UpnpError::NoGateway{};
    // Computed in 32 bits and capped at 65535, so the 16-bit loop counter cannot wrap: ten tries
    // from 65530 would end at 65539 and stop at 65535 instead.
    const auto limit = static_cast<std::uint16_t>(std::min<std::uint32_t>(port + UPNP_PORT_TRIES - 1u, 0xFFFF));
    for (const std::string& location : *locations) {
        auto gateway = fetch_gateway(location);
        if (!gateway) {
            last = gateway.error();
            continue;
        }
        // Only the external port moves up; the internal one stays the port the game listens on.
        for (std::uint16_t external = port;; ++external) {
            auto granted = add_port_mapping(*gateway, external, port, lease);
            if (granted) {
                auto outside = external_ip(*gateway);
                if (!outside) return std::unexpected(outside.error());
                return UpnpMapping{std::move(*gateway), *outside, external, *granted};
            }
            last = granted.error();
            // Another external port helps only against a conflict. Any other refusal, or the last
            // port tried, moves on to the next gateway.
            if (granted.error().soap_code() != UPNP_FAULT_CONFLICT || external >= limit) break;
        }
    }
    // Reports the most recent failure. As discover never succeeds with an empty list, the initial
    // NoGateway has been replaced by then.
    return std::unexpected(last);
}

}  // namespace Upnp

}  // namespace gw::net
