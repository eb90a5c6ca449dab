// A level built so that a camera placed by the test sees a known number of
// draws, frustum-culls a known number and cel-culls a known number: a row of
// rooms joined by portals, side rooms the portal walk cannot reach, an
// isolated object cel, world draws inside and outside the view, draws whose
// palette entries sit at y -9000.0 and -8999.9, draws under group bits 3, 31
// and 40, and draws whose centres the frame hides or switches.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "render/renderer.hpp"
#include "scene/scene.hpp"

namespace gw::test {

struct CullKit {
    CullKit();

    scene::Scene scene;
    // Rooms 0-3 along +z (cel k: z in [10k, 10k + 10], x and y in [-5, 5]),
    // each portal an opening |x|, |y| <= 2. Room 4 (x in [5, 15], z in
    // [0, 10]) opens off room 0 beside and behind an eye at z = 1 looking
    // along +z, room 5 (z in [10, 40]) off room 4 only: two hops from any cel
    // the walk reaches. Cel 6 is an object cel no portal names.
    std::array<std::size_t, 4> room_draws{};  // one small quad near each room's far wall, on the axis
    std::size_t unreached_draw = 0;           // in room 5, inside the view
    std::size_t isolated_draw = 0;            // in cel 6, inside the view
    std::size_t behind_draw = 0;              // room 0, behind the eye
    std::size_t aside_draw = 0;               // room 0, far outside the view to the left
    std::size_t parked_draw = 0, kept_draw = 0;  // character draws on palette entries 0 (-9000.0) and 1 (-8999.9)
    std::size_t bit3_draw = 0, bit31_draw = 0, bit40_draw = 0;  // drawn only while their bit is set
    std::size_t hidden_draw = 0, switched_draw = 0;  // world draws in room 0 on the centres below
    std::array<float, 3> hidden_centre{}, switched_centre{};

    // The eye and camera of the counts: at (0, 0, 1) looking along +z.
    static constexpr std::array<float, 3> EYE = {0, 0, 1};
    static render::Matrix view_projection(const std::array<float, 3>& eye, float yaw);
    // The palette whose entries 0 and 1 stand at y -9000.0 and -8999.9.
    static std::vector<render::Matrix> palette();
    // Hides and switches the two centres and sets group bits 3 and 31 off.
    void set_frame(render::Renderer& renderer) const;

    // With the frame set and the palette uploaded, from `EYE`:
    static constexpr std::uint64_t FRUSTUM_CULLED = 3;  // behind, aside, parked
    static constexpr std::uint64_t CEL_CULLED = 1;      // unreached
    std::uint64_t submitted() const;
};

}  // namespace gw::test
