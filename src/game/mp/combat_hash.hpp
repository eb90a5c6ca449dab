// The combat state as the peers' `combat` hash reads it: what is in flight,
// the slots' guided views and their guns. The blasts and shots of a tick are
// not fed: they are remade every tick from the state that is.
#pragma once

#include "core/state_hash.hpp"
#include "game/mp/combat_state.hpp"

namespace gw::mp {

// The projectiles (count, then each), the thrown objects (count, then each),
// the 16 guided-view byte pairs (each byte as u32), then the gun states.
void hash_slot_records(const CombatState& combat, StateHash& h);

// One record each, as `hash_slot_records` feeds it.
void hash_projectile(StateHash& h, const Projectile& p);
void hash_thrown_object(StateHash& h, const ThrownObject& t);
void hash_guided_pair(StateHash& h, const GuidedBytes& g);
void hash_gun_state(StateHash& h, const GunState& g);

}  // namespace gw::mp
