// The materials phase of the scene build: the batch map flattened into the
// scene's shared vertex, index, extra and draw lists, one draw per batch
// that has triangles, in key order.
#pragma once

#include <map>
#include <vector>

#include "scene/batch_map.hpp"
#include "scene/scene.hpp"

namespace gw::scene {

struct AssembledMaterials {
    std::vector<TextureKey> textures;  // the draws' textures, ascending, each once
    // Whether an instance batch (kind 3 or more) was drawn; only then does
    // the assembly set `Scene::static_vertex_count`.
    bool instance_batch_met = false;
};

// Appends every batch with indices to the scene's lists: its indices rebased
// onto the vertices already there, its vertices and skin records as they are,
// and one draw record. Each batch is released once copied.
AssembledMaterials assemble_materials(std::map<BatchKey, Batch> batches, Scene& scene);

}  // namespace gw::scene
