/*
 * Registers the character and skill templates in a world and builds the match scene, either at
 * once or through a builder the world keeps.
 */
#include "scene/Game.h"

#include "platform/engine/World.h"
#include "scene/BotTemplate.h"
#include "scene/PlayerTemplate.h"
#include "scene/SkillTemplates.h"

namespace hw {

namespace {

void RegisterPlayerTemplate(World& world, const GameOptions& options) {
    // Copied out because the template's lambda outlives this call, and a captured reference to
    // options could dangle.
    const std::optional<SkillStyle> style = options.style;
    world.RegisterTemplate("PlayerTemplate", [style](World& w) { return BuildPlayerTemplate(w, style); });
    world.RegisterTemplate("BotTemplate", [](World& w) { return BuildBotTemplate(w); });
    RegisterSkillTemplates(world);
}

}  // namespace

void BuildGameScene(World& world, const GameOptions& options) {
    // This one name stands for the whole set, so after InstallGame the templates keep the style
    // given there.
    if (!world.HasTemplate("PlayerTemplate")) RegisterPlayerTemplate(world, options);
    BuildMatchScene(world, options);
}

void InstallGame(World& world, const GameOptions& options) {
    RegisterPlayerTemplate(world, options);
    world.SetSceneBuilder([options](World& w) { BuildGameScene(w, options); });
}

}  // namespace hw
