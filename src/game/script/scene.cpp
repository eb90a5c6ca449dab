/*
 * Gives the scene record its defaulted constructors, assignments and destructor, so a copy
 * duplicates every list and a move hands them over.
 */
#include "game/script/scene.hpp"

namespace gw::script {

ScriptScene::ScriptScene() = default;
ScriptScene::ScriptScene(const ScriptScene&) = default;
ScriptScene& ScriptScene::operator=(const ScriptScene&) = default;
ScriptScene::ScriptScene(ScriptScene&&) noexcept = default;
ScriptScene& ScriptScene::operator=(ScriptScene&&) noexcept = default;
ScriptScene::~ScriptScene() = default;

}  // namespace gw::script
