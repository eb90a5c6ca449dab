// The combat state as the peers' `combat` hash reads it: what is in flight,
// the slots' guided views and their guns. The blasts and shots of a tick are
// not fed: they are remade every tick from the state that is.
#pragma once

#include "core/state_hash.hpp"
#include "game/mp/combat_state.hpp"

namespace gw::mp {

// The projectiles (count, then each), the thrown objects (count, then each),
// the 16 guided-view byte pairs, then the gun states (count, then each).
// Every value is fed as four little-endian bytes, a narrower integer widened
// without sign and a float by its bits; a record's position and velocity go
// in interleaved (both x, both y, both z); an owner slot is 0xFFFFFFFF when
// there is none, and a target reference its flag plus twice its index (0
// without one); a gun's lists of 16-bit entries feed each entry and then the
// entry shifted right by 15, and its lists of flags go in packed 32 to a word.
void hash_slot_records(const CombatState& combat, StateHash& h);

// One record each, as `hash_slot_records` feeds it.
void hash_projectile(StateHash& h, const Projectile& p);
void hash_thrown_object(StateHash& h, const ThrownObject& t);
void hash_guided_pair(StateHash& h, const GuidedBytes& g);
void hash_gun_state(StateHash& h, const GunState& g);

}  // namespace gw::mp
