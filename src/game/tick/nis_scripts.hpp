// The keyed script instances of the level's script record and the seam
// through which its operations run a script: the production runner is the
// script player; tests hand in a recording one.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "game/script/events.hpp"
#include "game/script/scene.hpp"
#include "game/script/script_object.hpp"

namespace gw::script {

struct ScriptPlayer;
struct ScriptContext;
}  // namespace gw::script
namespace gw::script {

// Flags of an instance.
inline constexpr std::uint8_t INSTANCE_STARTED = 0x01, INSTANCE_FINISHED = 0x02, INSTANCE_PERSISTENT = 0x08;

// One keyed script instance. A stopped slot is emptied, never removed, so the
// indices the guards and level objects hold stay valid for the whole level.
struct ScriptInstance {
    std::optional<ScriptPlayer> player;  // none: an empty slot
    SubPlayers sub_players;
    std::uint32_t status = 0;
    std::uint16_t header_wide = 0;  // the script's header byte × 64
    std::uint8_t header = 0;
    std::uint8_t flags = 0;

    bool empty() const { return !player.has_value(); }
    // Started, and either not finished or persistent.
    bool runs() const {
        return !empty() && (flags & INSTANCE_STARTED) != 0 &&
               ((flags & INSTANCE_FINISHED) == 0 || (flags & INSTANCE_PERSISTENT) != 0);
    }
    bool operator==(const ScriptInstance&) const = default;
};

// How the script record runs a script.
class ScriptRunner {
public:
    virtual ~ScriptRunner() = default;
    // One step of an instance; what it raised goes to `produced`.
    virtual void run(ScriptInstance& instance, const ScriptContext& cx, std::vector<ScriptEvent>& produced);
    // The closing step of a stopped instance.
    virtual void close(ScriptInstance& instance, ScriptScene& scene, std::vector<ScriptEvent>& produced);
    // The start event of a character script player.
    virtual void start(ScriptObject& actor, const ScriptTable& scripts, ScriptScene& scene, Channels& channels,
                       WorldAccess& world, std::uint32_t now, std::vector<ScriptEvent>& produced);

    static ScriptRunner& production();
};

// Whether a character script player starts by itself: state 0 or 6, slot-0 mode 2 or more.
bool starts_by_itself(const ScriptObject& actor);

// Routes what an instance step raised: kind-15 events name an object whose
// position goes to the result (object records only, within the list); every
// other event goes to `events`.
std::vector<Vec3> route_instance_events(std::vector<ScriptEvent> produced, const std::vector<ScriptEntity>& objects,
                                        std::vector<ScriptEvent>& events);

}  // namespace gw::script
