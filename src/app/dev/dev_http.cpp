/*
 * Serves a one-page control panel to a browser on this machine and relays its commands to the
 * game. The server thread takes one connection at a time, reads the request head, checks it,
 * answers from the shared record and lets the connection close. Commands are not run here: the
 * query text of /api/cmd is queued, to be fetched through take_commands, and the reply and status
 * document written back are what later requests read. One mutex guards the queue, both texts and
 * the poison flag, while port and token are fixed at construction and read without it.
 */
#include "app/dev/dev_http.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "core/text.hpp"
#include "platform/thread.hpp"

namespace gw::app {

// The count is stored before the lock is released, so it cannot land after the zero of a later
// take_commands and report commands that are already gone. A poisoned record still accepts
// commands, up to the queue limit.
bool DevHttpShared::push_command(std::string command) {
    const std::scoped_lock lock(mutex_);
    if (commands_.size() >= DEV_QUEUE_LIMIT) return false;
    commands_.push_back(std::move(command));
    queued_.store(commands_.size(), std::memory_order_release);
    return true;
}

// The count is read first, so an idle frame gets an empty list without locking, even from a
// poisoned record. None is returned only past a non-zero count; poisoning leaves that count as it
// is, so later calls end the same way.
std::optional<std::vector<std::string>> DevHttpShared::take_commands() {
    // A command pushed after this read is taken by the next frame.
    if (!maybe_queued()) return std::vector<std::string>{};
    const std::scoped_lock lock(mutex_);
    if (poisoned_) return std::nullopt;
    // Relaxed order is enough here: the count is written under this mutex, and a reader that still
    // sees the old value just takes the lock and finds an empty list.
    queued_.store(0, std::memory_order_relaxed);
    // Swapping in an empty vector moves the strings out whole, so the server thread is held up for
    // the swap and not for the time the commands take to run.
    return std::exchange(commands_, {});
}

void DevHttpShared::set_reply(std::string reply) {
    const std::scoped_lock lock(mutex_);
    last_reply_ = std::move(reply);
}

void DevHttpShared::set_status(std::string status) {
    const std::scoped_lock lock(mutex_);
    status_ = std::move(status);
}

std::string DevHttpShared::last_reply() const {
    const std::scoped_lock lock(mutex_);
    return last_reply_;
}

std::string DevHttpShared::status() const {
    const std::scoped_lock lock(mutex_);
    return status_;
}

// Nothing resets the flag, so it lasts as long as the record. Replies and the status can still be
// written and read afterwards.
void DevHttpShared::poison() {
    const std::scoped_lock lock(mutex_);
    poisoned_ = true;
}

namespace {

// The page; "@TOKEN@" is replaced by the run's token. Every text the game
// sends is placed with textContent, never parsed as markup.
constexpr std::string_view PAGE = R"html(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>gw-view dev panel</title>
<style>
body{background:#16181c;color:#d8dade;font:14px system-ui,sans-serif;margin:0 16px 24px}
header{position:sticky;top:0;background:#16181c;padding:10px 0;border-bottom:1px solid #333}
h1{font-size:18px;margin:0 0 4px}h2{font-size:15px;margin:18px 0 6px;color:#f0e070}
button{background:#2c3038;color:#e8e8e8;border:1px solid #4a4f5a;border-radius:4px;padding:3px 9px;margin:2px;cursor:pointer}
button:hover{background:#3a404c}.row{display:flex;align-items:center;gap:8px;padding:2px 0}
.dim{color:#888;font-size:12px}.grow{flex:1}#status{color:#9fd69f;margin-top:4px}
input,select{background:#22252b;color:#ddd;border:1px solid #444;border-radius:4px;padding:3px}
</style></head><body>
<header><h1>gw-view dev panel</h1><div id="level">level ?</div><div id="status">connecting…</div>
<div id="top"></div></header>
<h2>Current weapon</h2><div id="current">-</div>
<h2>NPCs (spawn in front of the player)</h2>
<div class="row">mode <select id="mode"><option value="">level default</option><option value="0">normal</option><option value="2">sniper</option><option value="16">ambush</option></select></div>
<div id="npcs"></div>
<h2>Weapons (give to the player)</h2><input id="filter" placeholder="filter…"><div id="weapons"></div>
<h2>Gadgets</h2><div class="dim">Gadgets aren't ported yet: giving one only puts it in the inventory.</div><div id="gadgets"></div>
<h2>Consumables</h2><div id="consumables"></div>
<script>
"use strict";
const TOKEN = "@TOKEN@";
const $ = (id) => document.getElementById(id);
function get(path) {
  return fetch(path, {headers: {"X-GW-Token": TOKEN}, cache: "no-store"}).then((r) => {
    if (!r.ok) throw new Error(String(r.status));
    return r.text();
  });
}
function el(tag, text, cls) {
  const e = document.createElement(tag);
  if (text !== undefined) e.textContent = text;
  if (cls) e.className = cls;
  return e;
}
function hex2(n) { return "0x" + (n >>> 0).toString(16).padStart(2, "0"); }
function status() { return get("/api/status").then((t) => { $("status").textContent = t; }); }
function send(cmd) {
  get("/api/cmd?" + cmd)
    .then(() => setTimeout(() => status().catch(() => {}), 150))
    .catch(() => { $("status").textContent = "game not reachable"; });
}
function button(label, cmd) {
  const b = el("button", label);
  b.addEventListener("click", () => send(cmd));
  return b;
}
[["Level kit (the game's loadout)", "do=levelkit"], ["Arena mode (clear level)", "do=arena"],
 ["Remove spawned NPCs", "do=clear_npcs"], ["God mode", "do=god"], ["Infinite ammo", "do=ammo"],
 ["Screenshot + log spot", "do=shot"]].forEach(([l, c]) => $("top").appendChild(button(l, c)));
[["Full health", "do=health"], ["Full armour", "do=armour"],
 ["Fragmentation grenades ×5", "do=weapon&id=52&rounds=5"], ["Stun grenades ×5", "do=weapon&id=53&rounds=5"],
 ["Smoke grenades ×5", "do=weapon&id=54&rounds=5"], ["Ammo for every owned weapon", "do=ammo_all"]]
  .forEach(([l, c]) => {
    const r = el("div", undefined, "row");
    r.appendChild(el("span", l, "grow"));
    r.appendChild(button("Give", c));
    $("consumables").appendChild(r);
  });
let doc = null, shown = "";
function weaponRow(w) {
  const label = hex2(w.id) + " " + w.name + (w.sel ? "" : " (variant)");
  const r = el("div", undefined, "row");
  r.dataset.label = label.toLowerCase();
  const text = el("div", undefined, "grow");
  text.appendChild(el("div", label));
  let line = "clip " + w.clip + " " + w.ammo;
  if (w.proj) line += " · proj 0x" + (w.proj >>> 0).toString(16);
  if (!w.fp) line += " · no 1st-person model here";
  text.appendChild(el("div", line, "dim"));
  r.appendChild(text);
  r.appendChild(button("Give", "do=weapon&id=" + w.id));
  r.appendChild(button("+Ammo", "do=ammo_for&id=" + w.id));
  return r;
}
function applyFilter() {
  const f = $("filter").value.toLowerCase();
  for (const r of document.querySelectorAll("#weapons .row, #gadgets .row"))
    r.style.display = r.dataset.label.includes(f) ? "" : "none";
}
function draw() {
  $("level").textContent = "level " + doc.level;
  const c = doc.current, cur = $("current");
  cur.textContent = "";
  if (c.name) {
    cur.appendChild(el("b", c.name));
    let t = " " + hex2(c.weapon);
    if (c.fire_mode) t += " · fire mode: " + c.fire_mode;
    t += " · ammo: " + (c.ammo_type || "?") + " · clip " + c.clip + " · spare " + c.spare;
    cur.appendChild(el("span", t));
  } else cur.textContent = "-";
  const npcs = $("npcs");
  npcs.textContent = "";
  if (doc.npcs.length === 0) npcs.appendChild(el("div", "no NPC types on this level", "dim"));
  for (const n of doc.npcs) {
    const r = el("div", undefined, "row");
    r.appendChild(el("span", "skin " + n.skin, "grow"));
    r.appendChild(el("span", n.free + "/" + n.total + " free", "dim"));
    const b = el("button", "Spawn");
    b.addEventListener("click", () => send("do=npc&skin=" + n.skin + "&mode=" + $("mode").value));
    r.appendChild(b);
    npcs.appendChild(r);
  }
  $("weapons").textContent = "";
  $("gadgets").textContent = "";
  for (const w of doc.weapons) $(w.gadget ? "gadgets" : "weapons").appendChild(weaponRow(w));
  applyFilter();
}
function poll() {
  get("/api/catalog")
    .then((t) => {
      if (t) {
        const d = JSON.parse(t);
        const key = JSON.stringify([d.level, d.stamp, d.current]);
        doc = d;
        if (key !== shown) { shown = key; draw(); }
      }
      return status();
    })
    .catch(() => { $("status").textContent = "game not reachable — start gw-view with --dev"; })
    .finally(() => setTimeout(poll, 1000));
}
$("filter").addEventListener("input", applyFilter);
poll();
</script></body></html>
)html";

constexpr std::string_view TOKEN_MARK = "@TOKEN@";
constexpr std::chrono::milliseconds ACCEPT_RETRY{50};
constexpr std::string_view API_PREFIX = "/api/";

// Content-Length counts the bytes of the body, not its characters, which matters for the page's
// non-ASCII text. The no-store line keeps a browser from reusing a page of an earlier run, whose
// embedded token this run would refuse.
std::string answer(std::string_view status_line, std::string_view type, std::string_view body) {
    return fmt::format(
        "HTTP/1.1 {}\r\nContent-Type: {}\r\nContent-Length: {}\r\nCache-Control: no-store\r\n"
        "Connection: close\r\n\r\n{}",
        status_line, type, body.size(), body);
}

std::string ok(std::string_view type, std::string_view body) { return answer("200 OK", type, body); }

std::string forbidden() { return answer("403 Forbidden", "text/plain; charset=utf-8", DEV_FORBIDDEN); }

// Comparing plain chars avoids std::isspace, whose argument must not be negative, as a byte above
// 127 can be where char is signed.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The line at `at` without its line end, and where the next one starts.
std::string_view next_line(std::string_view head, std::size_t& at) {
    // `at` must not lie past the end of `head`, or substr throws; read_headers tests this before
    // each call. Without a line feed the rest of the text is the line and `at` becomes size + 1,
    // which ends that loop. In "GET / HTTP/1.1\r\nHost: a" the line feed is at 15, so the line is
    // the first 14 characters and `at` becomes 16.
    const std::size_t end = std::min(head.find('\n', at), head.size());
    std::string_view line = head.substr(at, end - at);
    at = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

// The request's second word; "/" when it has fewer than two.
std::string_view request_target(std::string_view line) {
    // "GET /api/status HTTP/1.1" gives "/api/status": the first pass steps over "GET", the second
    // returns the word after it. The method itself is not examined.
    std::size_t at = 0;
    for (int word = 0; word < 2; ++word) {
        while (at < line.size() && is_blank(line[at])) ++at;
        const std::size_t start = at;
        while (at < line.size() && !is_blank(line[at])) ++at;
        if (start == at) return "/";
        if (word == 1) return line.substr(start, at - start);
    }
    return "/";
}

// Lists instead of single values, so that allowed() can tell a repeated header from one sent once.
// The views point into the request head, which must outlive them.
struct Headers {
    std::vector<std::string_view> host, origin, token;
};

Headers read_headers(std::string_view head, std::size_t at) {
    Headers out;
    while (at < head.size()) {
        const std::string_view line = next_line(head, at);
        // The empty line ends the headers; whatever follows it in the buffer is not read as a
        // header.
        if (line.empty()) break;
        // The split is at the first colon, so the port stays in the value: "Host: localhost:8080"
        // gives "Host" and "localhost:8080". The name is not trimmed, so "Host :" matches none of
        // the names below.
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trim_white_space(line.substr(colon + 1));
        const auto named = [&](std::string_view want) { return equal_ignoring_ascii_case(name, want); };
        if (named("Host"))
            out.host.push_back(value);
        else if (named("Origin"))
            out.origin.push_back(value);
        else if (named(DEV_TOKEN_HEADER))
            out.token.push_back(value);
    }
    return out;
}

// Compares every byte whatever the first difference, so the time an answer
// takes says nothing of how much of a guess was right.
bool same_secret(std::string_view a, std::string_view b) {
    // Returning early on a length mismatch tells nothing new, as the length follows from
    // DEV_TOKEN_BYTES: 16 bytes make 32 digits.
    if (a.size() != b.size()) return false;
    unsigned diff = 0;
    // The XOR of two bytes is zero only when they are equal, and the OR keeps any set bit to the
    // end, so one differing byte anywhere leaves diff non-zero.
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Host must occur exactly once and match with its port, in lower case; a missing or repeated one
// is refused.
bool allowed(const Headers& h, std::uint16_t port, std::string_view path, std::string_view token) {
    const std::string local_ip = fmt::format("127.0.0.1:{}", port), local_name = fmt::format("localhost:{}", port);
    if (h.host.size() != 1 || (h.host[0] != local_ip && h.host[0] != local_name)) return false;
    // A request without an Origin passes, since browsers send none when the user simply opens the
    // page. If there are several, one foreign value is enough to refuse.
    for (const std::string_view origin : h.origin)
        if (origin != "http://" + local_ip && origin != "http://" + local_name) return false;
    // The page itself needs no token, because it is the means by which the browser gets one.
    if (!path.starts_with(API_PREFIX)) return true;
    // An empty token, as in a default-constructed record, refuses the whole API instead of
    // matching an empty header.
    return !token.empty() && h.token.size() == 1 && same_secret(h.token[0], token);
}

}  // namespace

// The first mark is replaced, and it sits inside a script string literal. The token is inserted
// unescaped, so it must stay free of quotes and backslashes, as the hex digits of start_dev_http
// are.
std::string dev_panel_page(std::string_view token) {
    std::string page(PAGE);
    if (const std::size_t at = page.find(TOKEN_MARK); at != std::string::npos)
        page.replace(at, TOKEN_MARK.size(), token);
    return page;
}

std::string dev_http_answer(std::string_view head, DevHttpShared& shared) {
    std::size_t at = 0;
    const std::string_view target = request_target(next_line(head, at));
    const std::size_t question = target.find('?');
    // Without a question mark the position is npos and substr takes the whole target.
    // "/api/cmd?do=god" splits into "/api/cmd" and "do=god".
    const std::string_view path = target.substr(0, question);
    const std::string_view query =
        question == std::string_view::npos ? std::string_view{} : target.substr(question + 1);
    // This check comes before the routes because /api/cmd has an effect: a refused request must
    // not reach the queue.
    if (!allowed(read_headers(head, at), shared.port(), path, shared.token())) return forbidden();

    constexpr std::string_view TEXT = "text/plain; charset=utf-8";
    if (path == "/") return ok("text/html; charset=utf-8", dev_panel_page(shared.token()));
    // The query is queued as it was sent, with no percent-decoding at this point. A full queue
    // also answers 200, and the body alone tells the two apart.
    if (path == "/api/cmd") return ok(TEXT, shared.push_command(std::string(query)) ? DEV_QUEUED : DEV_QUEUE_FULL);
    // The paths and the record's names cross over: /api/status returns the last command's reply,
    // while the status document goes out as /api/catalog. That one is empty until first set, which
    // the page's poll accepts by skipping an empty text.
    if (path == "/api/status") return ok(TEXT, shared.last_reply());
    if (path == "/api/catalog") return ok("application/json", shared.status());
    return ok("text/plain", DEV_NOT_FOUND);
}

void serve_dev_connection(platform::TcpStream& stream, DevHttpShared& shared) {
    // One deadline covers the whole head, so a client that sends a byte now and then cannot extend
    // it. Connections are served in turn, and a slow one keeps the others waiting.
    const auto deadline = std::chrono::steady_clock::now() + DEV_REQUEST_WAIT;
    std::string head;
    std::array<std::uint8_t, 1024> chunk{};
    for (;;) {
        // A head ends at its empty line: CR LF CR LF, or two bare line feeds.
        if (head.find("\r\n\r\n") != std::string::npos || head.find("\n\n") != std::string::npos) break;
        if (head.size() >= DEV_REQUEST_LIMIT) return;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The read is cut to what is left of the limit, so the head never grows past 8192 bytes:
        // with 8000 held, at most 192 more are read. A head that ends exactly at the limit is
        // still answered, as the loop looks for the empty line first.
        const std::size_t room = std::min(chunk.size(), DEV_REQUEST_LIMIT - head.size());
        const std::expected<std::size_t, IoError> got = stream.read_some(std::span(chunk).first(room), left);
        if (!got) return;
        // Zero bytes mean the peer has closed its sending side. What arrived is then answered as a
        // head, but a connection that sent nothing gets no reply.
        if (*got == 0) {
            if (head.empty()) return;
            break;
        }
        head.append(reinterpret_cast<const char*>(chunk.data()), *got);
    }
    const std::string reply = dev_http_answer(head, shared);
    // A failed write leaves nothing to do but close.
    (void)stream.write_all(std::span(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size()));
}

void serve_dev_http(platform::TcpListener listener, std::shared_ptr<DevHttpShared> shared) {
    for (;;) {
        std::expected<platform::TcpStream, IoError> stream = listener.accept();
        if (!stream) {
            // A failure that lasts (no descriptor left) fails every accept
            // at once: a pause keeps the retries from taking a whole core.
            std::this_thread::sleep_for(ACCEPT_RETRY);
            continue;
        }
        serve_dev_connection(*stream, *shared);
    }
}

// The port is bound first, so a taken port fails before a token or thread exists. On success the
// caller and the thread share ownership of the record, which therefore outlives whichever lets go
// first.
std::optional<std::shared_ptr<DevHttpShared>> start_dev_http(std::uint16_t port) {
    std::expected<platform::TcpListener, IoError> listener = platform::TcpListener::bind_loopback(port);
    if (!listener) return std::nullopt;
    std::array<std::uint8_t, DEV_TOKEN_BYTES> random{};
    if (!platform::fill_random(random)) return std::nullopt;
    std::string token;
    // Two digits per byte keep leading zeros: 0x0a becomes "0a", so the token has a fixed length
    // of 32.
    for (const std::uint8_t b : random) fmt::format_to(std::back_inserter(token), "{:02x}", b);
    // The port is asked of the listener, not taken from the argument: with 0 the system picks it,
    // and allowed() compares Host with the real one. It must be read before the listener is moved
    // into the thread.
    auto shared = std::make_shared<DevHttpShared>(listener->port(), std::move(token));
    if (!platform::spawn_detached("dev-panel", [listener = std::move(*listener), shared]() mutable {
            serve_dev_http(std::move(listener), std::move(shared));
        }))
        return std::nullopt;
    return shared;
}

}  // namespace gw::app
