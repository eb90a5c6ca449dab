// Seeds of the network's targets, from the samples its test kit writes.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "seeds/seeds.hpp"
#include "support/net/wire_samples.hpp"

namespace {

std::vector<gw::test::Seed> seeds_of(const gw::test::NamedBytes& samples) {
    std::vector<gw::test::Seed> out;
    for (const auto& [name, bytes] : samples) out.push_back({name, bytes});
    return out;
}

}  // namespace

GW_SEEDS(net_decode_message) { return seeds_of(gw::test::sample_datagrams()); }
GW_SEEDS(net_unpack_inputs) { return seeds_of(gw::test::sample_packed_inputs()); }
GW_SEEDS(net_match_settings) { return seeds_of(gw::test::sample_settings_blocks()); }
GW_SEEDS(net_join_target) { return seeds_of(gw::test::sample_join_texts()); }

// Every sample datagram, once from the known sender (first byte 1) and once from a stranger.
GW_SEEDS(net_session_pump) {
    std::vector<gw::test::Seed> out;
    for (const auto& [name, bytes] : gw::test::sample_datagrams()) {
        for (const std::uint8_t from : {std::uint8_t{1}, std::uint8_t{0}}) {
            std::vector<std::uint8_t> framed{from};
            framed.insert(framed.end(), bytes.begin(), bytes.end());
            out.push_back({name + (from != 0 ? "-known" : "-stranger"), std::move(framed)});
        }
    }
    return out;
}

// Every sample datagram as the peer's, the time step of the frame first.
GW_SEEDS(net_exchange) {
    std::vector<gw::test::Seed> out;
    for (const auto& [name, bytes] : gw::test::sample_datagrams()) {
        std::vector<std::uint8_t> framed{0x90};
        framed.insert(framed.end(), bytes.begin(), bytes.end());
        out.push_back({name, std::move(framed)});
    }
    return out;
}

// What UPnP devices answer: a chunked description, a SOAP fault, an SSDP answer.
GW_SEEDS(net_upnp) {
    const std::vector<std::pair<std::string, std::string>> texts{
        {"description-chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4c\r\n<root><URLBase>http://192.168.1.1:5000/"
         "</URLBase><service><serviceType>urn:s\r\n6b\r\nchemas-upnp-org:service:WANIPConnection:1</serviceType>"
         "<controlURL>ctl/IPConn</controlURL></service></root>\r\n0\r\n\r\n"},
        {"soap-fault",
         "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 120\r\n\r\n<s:Envelope><s:Body><s:Fault><detail>"
         "<UPnPError><errorCode>718</errorCode><errorDescription>ConflictInMappingEntry</errorDescription>"
         "</UPnPError></detail></s:Fault></s:Body></s:Envelope>"},
        {"ssdp-answer",
         "HTTP/1.1 200 OK\r\nST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\n"
         "LOCATION: http://192.168.1.1:5000/rootDesc.xml\r\n\r\n"},
    };
    std::vector<gw::test::Seed> out;
    for (const auto& [name, text] : texts) out.push_back({name, std::vector<std::uint8_t>(text.begin(), text.end())});
    return out;
}
