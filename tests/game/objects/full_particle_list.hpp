// A particle list that holds its capacity of particles, for the tests of what
// a full list refuses.
#pragma once

#include "game/objects/particles.hpp"

namespace gw::objects {

inline ParticleList full_list() {
    ParticleList list;
    list.particles.resize(ParticleList::CAPACITY);
    return list;
}

}  // namespace gw::objects
