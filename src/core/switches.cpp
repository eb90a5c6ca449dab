/*
 * Reads the environment switches and keeps the answers of those that are read once. The Once
 * classes store their first result behind a std::call_once, and FastSwitch copies such a result
 * into an atomic so that later checks skip the once flag. The functions at the end turn the kept
 * texts into numbers, ranges and lists, with a fallback for unusable input.
 */
#include "core/switches.hpp"

#include <cstdlib>
#include <string_view>

#include "core/number_text.hpp"
#include "core/text.hpp"

namespace gw {

bool switch_present(const char* name) { return std::getenv(name) != nullptr; }

std::optional<std::string> switch_text(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    const std::string_view text(value);
    if (!utf8_valid(text)) return std::nullopt;
    // The bytes behind getenv's pointer belong to the environment and may change with it, so the
    // caller gets a copy.
    return std::string(text);
}

// call_once returns only after the one initialisation has finished, and nothing writes on_
// afterwards, so it is read without a lock.
bool OnceSwitch::on() const {
    std::call_once(once_, [this] {
        on_ = rule_ == SwitchRule::Present ? switch_present(name_) : switch_text(name_).has_value();
    });
    return on_;
}

// Several threads may arrive here together. They all get the one answer of once_ and store the
// same value, and no other data is published through state_, so relaxed order is enough.
bool FastSwitch::first_read() const {
    const bool on = once_.on();
    state_.store(on ? 1 : 0, std::memory_order_relaxed);
    return on;
}

// A failed parse is remembered too: value_ stays empty and the text is not looked at again.
std::optional<std::uint64_t> OnceNumber::given() const {
    std::call_once(once_, [this] {
        if (const std::optional<std::string> text = switch_text(name_))
            if (const NumberResult<std::uint64_t> n = parse_u64_radix(*text, 10)) value_ = *n;
    });
    return value_;
}

const std::optional<std::string>& OnceText::value() const {
    std::call_once(once_, [this] { value_ = switch_text(name_); });
    return value_;
}

// The text "12-40" gives frames 12 to 40. In "1-2-3" the second part is "2-3", which is no number,
// so the default range comes back.
FrameRange hash_debug_range(std::string_view text) {
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) return {};
    const NumberResult<std::uint32_t> first = parse_u32(text.substr(0, dash));
    const NumberResult<std::uint32_t> last = parse_u32(text.substr(dash + 1));
    if (!first || !last) return {};
    return FrameRange{*first, *last};
}

namespace detail {
// constinit makes these ready before any dynamic initialisation runs, so a static initialiser
// elsewhere may already ask a switch. The extern declarations in the header give the const objects
// external linkage.
constinit const FastSwitch PROFILE_SWITCH("GW_PROFILE");
constinit const FastSwitch AILOG_SWITCH("GW_AILOG");
constinit const FastSwitch RECOVERY_LOG_SWITCH("GW_RECOVERY_LOG");
constinit const FastSwitch SOUNDLOG_SWITCH("GW_SOUNDLOG");
constinit const FastSwitch NO_DRONE_MEMO_SWITCH("GW_NO_DRONE_MEMO");
constinit const FastSwitch BOTLOG_SWITCH("GW_BOTLOG");
constinit const FastSwitch NOPORTAL_SWITCH("GW_NOPORTAL");
constinit const FastSwitch NOROOMCULL_SWITCH("GW_NOROOMCULL");
constinit const FastSwitch PORTAL_DEBUG_SWITCH("GW_PORTAL_DEBUG");
constinit const FastSwitch NOCELCULL_SWITCH("GW_NOCELCULL");
constinit const FastSwitch CULL_SWITCH("GW_CULL");
constinit const FastSwitch DRAWS_SWITCH("GW_DRAWS");
constinit const FastSwitch CULLDIFF_SWITCH("GW_CULLDIFF");
}  // namespace detail

namespace {
constinit const OnceNumber MAXTICKS_NUMBER("GW_MAXTICKS");
constinit const OnceText POSE_THREADS_TEXT("GW_POSE_THREADS");
constinit const OnceText NET_HASHDBG_TEXT("GW_NET_HASHDBG");
constinit const OnceText SKIP_MAT_TEXT("GW_SKIP_MAT");
constinit const OnceText MENU_SCRIPT_TEXT("GW_MENU_SCRIPT");
constexpr std::uint64_t DEFAULT_MAX_TICKS = 4;
}  // namespace

// Absent, unusable and an explicit 0 all arrive here as 0, so the result is at least 1.
std::uint64_t max_ticks_per_frame() {
    const std::uint64_t n = MAXTICKS_NUMBER.value_or(0);
    return n == 0 ? DEFAULT_MAX_TICKS : n;
}

const std::optional<std::string>& pose_threads_text() { return POSE_THREADS_TEXT.value(); }

const std::optional<std::string>& menu_script_text() { return MENU_SCRIPT_TEXT.value(); }

// Text that is not a range still yields the default frames; only an absent or non-UTF-8 variable
// yields none.
std::optional<FrameRange> net_hash_debug() {
    const std::optional<std::string>& text = NET_HASHDBG_TEXT.value();
    if (!text) return std::nullopt;
    return hash_debug_range(*text);
}

const std::vector<std::uint64_t>& skip_materials() {
    // The static is initialised once, even with several threads calling, so the parse is not
    // repeated and the returned reference stays good between calls.
    static const std::vector<std::uint64_t> list = [] {
        const std::optional<std::string>& text = SKIP_MAT_TEXT.value();
        return text ? parse_number_list(*text) : std::vector<std::uint64_t>{};
    }();
    return list;
}

}  // namespace gw
