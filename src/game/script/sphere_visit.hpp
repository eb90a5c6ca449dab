// The script objects' hit spheres one at a time, for callers that test each
// sphere and go on: the same spheres, in the same order, as
// `script_object_spheres` lists, without building the list.
#pragma once

#include <span>

#include "game/script/script_queries.hpp"

namespace gw::script {

// Receives each sphere in turn.
class ObjectSphereVisitor {
public:
    virtual void operator()(const ObjectSphere& sphere) = 0;

protected:
    ~ObjectSphereVisitor() = default;
};
void visit_script_object_spheres(std::span<const ScriptObject> objects, const ScriptScene& scene, WorldAccess& world,
                                 ObjectSphereVisitor& visit);
// The same with any callable taking a `const ObjectSphere&`.
template <class F>
void for_each_script_object_sphere(std::span<const ScriptObject> objects, const ScriptScene& scene, WorldAccess& world,
                                   F&& f) {
    struct Adaptor final : ObjectSphereVisitor {
        F& f;
        explicit Adaptor(F& fn) : f(fn) {}
        void operator()(const ObjectSphere& sphere) override { f(sphere); }
    } adaptor{f};
    visit_script_object_spheres(objects, scene, world, adaptor);
}

}  // namespace gw::script
