// What the UPnP client's text readers cost beside the plainest work on the
// same bytes. `upnp_dechunk` undoes a 64 KiB body sent in 1 KiB chunks; it
// should stay within twice `upnp_append_chunks`, which appends the same 64
// pieces to a string sized once, as the decoder sizes its own. `upnp_xml_last_element` finds the text of the last
// element of a 4 KiB device description; it should stay within three times
// `upnp_find_last_name`, a `std::string_view::find` of that element's name.
// Bytes processed are the body's or the description's.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "net/http_client.hpp"
#include "net/upnp.hpp"

namespace {

using namespace gw::net;

constexpr std::size_t CHUNK = 1024;
constexpr std::size_t CHUNKS = 64;

std::string chunk_text(std::size_t index) { return std::string(CHUNK, static_cast<char>('a' + index % 26)); }

std::string chunked_body() {
    std::string out;
    for (std::size_t i = 0; i < CHUNKS; ++i) out += "400\r\n" + chunk_text(i) + "\r\n";
    return out + "0\r\n\r\n";
}

void upnp_dechunk(benchmark::State& state) {
    const std::string body = chunked_body();
    if (dechunk(body).size() != CHUNK * CHUNKS) {
        state.SkipWithError("the body does not decode");
        return;
    }
    for (auto _ : state) {
        std::string decoded = dechunk(body);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(CHUNK * CHUNKS));
}
BENCHMARK(upnp_dechunk);

void upnp_append_chunks(benchmark::State& state) {
    const std::string body = chunked_body();
    for (auto _ : state) {
        std::string out;
        out.reserve(body.size());
        // The same 64 pieces of the same text, found at their known places.
        for (std::size_t i = 0; i < CHUNKS; ++i) out.append(std::string_view(body).substr(i * (CHUNK + 7) + 5, CHUNK));
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(CHUNK * CHUNKS));
}
BENCHMARK(upnp_append_chunks);

// A router's description of about 4 KiB, its last element the presentation URL.
std::string description() {
    std::string out = "<?xml version=\"1.0\"?>\r\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\"><specVersion>"
                      "<major>1</major><minor>0</minor></specVersion><device>";
    for (int i = 0; out.size() < 3900; ++i) {
        out += "<service><serviceType>urn:schemas-upnp-org:service:Layer3Forwarding:1</serviceType>"
               "<serviceId>urn:upnp-org:serviceId:L3Forwarding" +
               std::to_string(i) +
               "</serviceId><controlURL>/ctl/L3F</controlURL><eventSubURL>/evt/L3F</eventSubURL>"
               "<SCPDURL>/L3F.xml</SCPDURL></service>";
    }
    return out + "<presentationURL>http://192.168.1.1/</presentationURL></device></root>\r\n";
}

void upnp_xml_last_element(benchmark::State& state) {
    const std::string xml = description();
    if (xml_element_text(xml, "presentationURL") != "http://192.168.1.1/") {
        state.SkipWithError("the element is not found");
        return;
    }
    for (auto _ : state) {
        auto text = xml_element_text(xml, "presentationURL");
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(xml.size()));
}
BENCHMARK(upnp_xml_last_element);

void upnp_find_last_name(benchmark::State& state) {
    const std::string xml = description();
    const std::string_view view(xml);
    for (auto _ : state) {
        auto at = view.find("presentationURL");
        benchmark::DoNotOptimize(at);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(xml.size()));
}
BENCHMARK(upnp_find_last_name);

}  // namespace
