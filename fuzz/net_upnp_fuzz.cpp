// Whatever a device on the local network answers the UPnP client: an HTTP
// answer with its head and chunks, an SSDP answer, a device description, a
// SOAP fault. Decoded chunks never outgrow the bytes they came from, and an
// element's text always lies inside the text it was found in.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "net/http_client.hpp"
#include "net/upnp.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gw::net;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (dechunk(text).size() > size) __builtin_trap();
    if (auto answer = read_http_answer(std::span(data, size)); answer) {
        const std::string& body = answer->second;
        (void)Upnp::soap_fault(answer->first, body);
        if (const auto service = Upnp::find_wan_service(body)) {
            const HttpUrl location{"192.168.1.1:5000", "/rootDesc.xml"};
            const Upnp::ControlPlace place = Upnp::place_control_url(location, body, service->second);
            if (place.path.empty() || place.path.front() != '/') __builtin_trap();
        }
    }
    for (const std::string_view name : {"errorCode", "NewExternalIPAddress", "URLBase"}) {
        const auto found = xml_element_text(text, name);
        if (found && (found->data() < text.data() || found->data() + found->size() > text.data() + text.size()))
            __builtin_trap();
    }
    (void)Upnp::answer_location(text, gw::platform::SocketAddress::from_ipv4({192, 168, 1, 1}, 1900));
    return 0;
}
