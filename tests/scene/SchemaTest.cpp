/*
 * Builds a network schema a second time, from live scene objects, instantiated templates and the
 * classes' own behaviour bindings, and compares it with the one GameSchema() returns. A solo game
 * supplies the world; its scene objects and the rows of decl::kTemplates are fed into one builder,
 * whose result is then walked index by index beside the shared schema. Behaviour types are
 * compared by name and RPC declarations, scene objects and templates by their behaviour names in
 * order. Because the walk pairs equal indexes, a difference in order fails the test as surely as a
 * difference in content.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bots/SpawnBots.h"
#include "match/AuthorityHandler.h"
#include "match/Ball.h"
#include "match/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/net/Net.h"
#include "player/Player.h"
#include "scene/Game.h"
#include "skills/SkillEffect.h"
#include "support/GameRig.h"

namespace hw {
namespace {

// The order in which the components are found is kept, since the schema comparison below compares
// these lists element by element.
std::vector<std::string> NetworkBehavioursOf(const GameObject& o) {
    std::vector<NetworkBehaviour*> found;
    o.GetComponentsInChildren<NetworkBehaviour>(found, true);
    std::vector<std::string> names;
    for (const NetworkBehaviour* b : found) names.emplace_back(b->NetTypeName());
    return names;
}

// Type numbers mean something only within their own schema, so each list is turned into names
// through the schema it came from before two lists are compared.
std::vector<std::string> Names(const NetSchema& schema, const std::vector<std::uint16_t>& types) {
    std::vector<std::string> names;
    for (std::uint16_t t : types) names.push_back(schema.BehaviourType(t)->name);
    return names;
}

// The relay validates with the schema built from the shared tables; the game runs the objects
// its classes and scene build. Built the other way, from the classes' own RPC bindings, the scene
// objects and the spawned template, it must come out the same.
TEST(GameSchema, TheSharedTablesAndTheGamesOwnObjectsBuildTheSameSchema) {
    const auto shared = GameSchema();

    test::SoloGame game;
    World& world = *game.world;
    NetSchema::Builder fromGame;
    fromGame.Behaviour<GameManager>()
        .Behaviour<Ball>()
        .Behaviour<AuthorityHandler>()
        .Behaviour<Player>()
        .Behaviour<SkillEffect>()
        .Behaviour<SpawnBots>();
    std::vector<std::string> sceneNames;
    for (NetworkObject* o : world.FindObjectsOfType<NetworkObject>(true)) {
        if (!o->IsSceneObject()) continue;
        const auto names = NetworkBehavioursOf(o->gameObject());
        // The views point into the strings of names, so names has to outlive the SceneObject call.
        const std::vector<std::string_view> views(names.begin(), names.end());
        const SceneObjectDecl* decl = shared->FindSceneObject(o->SceneId());
        // Stops the test here because decl is dereferenced in the next call.
        ASSERT_NE(decl, nullptr) << o->gameObject().name() << " has an id the relay does not know";
        // Who holds it (the master) is the relay's rule alone; the rest is the scene's.
        fromGame.SceneObject(o->SceneId(), o->gameObject().name(), views, decl->masterObject, decl->maxSpeed);
        sceneNames.push_back(o->gameObject().name());
    }
    // Every template the game registers, built here; its speed cap is the relay's rule alone.
    for (const decl::TemplateRow& row : decl::kTemplates) {
        GameObject* built = world.Instantiate(row.name);
        ASSERT_NE(built, nullptr) << row.name;
        const auto names = NetworkBehavioursOf(*built);
        const std::vector<std::string_view> views(names.begin(), names.end());
        fromGame.Template(row.name, views, row.maxSpeed);
    }
    // Build reports a refusal by returning null, and the text in error then becomes the failure
    // message.
    std::string error;
    const auto built = fromGame.Build(&error);
    ASSERT_NE(built, nullptr) << error;

    // Sizes are asserted before each loop, since the loop indexes both schemas with one counter.
    ASSERT_EQ(built->BehaviourTypes().size(), shared->BehaviourTypes().size());
    for (std::size_t i = 0; i < built->BehaviourTypes().size(); ++i) {
        const BehaviourTypeDecl& g = built->BehaviourTypes()[i];
        const BehaviourTypeDecl& s = shared->BehaviourTypes()[i];
        EXPECT_EQ(g.name, s.name);
        EXPECT_TRUE(SameRpcDecls(g.rpcs, s.rpcs)) << g.name;
    }
    ASSERT_EQ(built->SceneObjects().size(), shared->SceneObjects().size()) << sceneNames.size() << " in the scene";
    for (std::size_t i = 0; i < built->SceneObjects().size(); ++i) {
        const SceneObjectDecl& g = built->SceneObjects()[i];
        const SceneObjectDecl& s = shared->SceneObjects()[i];
        EXPECT_EQ(g.id, s.id);
        EXPECT_EQ(g.name, s.name);
        EXPECT_EQ(g.maxSpeed, s.maxSpeed);
        EXPECT_EQ(Names(*built, g.behaviours), Names(*shared, s.behaviours)) << s.name;
    }
    ASSERT_EQ(built->TemplateCount(), shared->TemplateCount());
    for (std::size_t i = 0; i < shared->TemplateCount(); ++i) {
        const TemplateDecl& g = *built->Template(static_cast<std::uint16_t>(i));
        const TemplateDecl& s = *shared->Template(static_cast<std::uint16_t>(i));
        EXPECT_EQ(g.name, s.name);
        EXPECT_EQ(Names(*built, g.behaviours), Names(*shared, s.behaviours)) << s.name;
    }
    // Looks the template up by name and dereferences the result, so the name must exist in the
    // shared schema.
    auto speedOf = [&](std::string_view name) { return shared->Template(*shared->FindTemplate(name))->maxSpeed; };
    EXPECT_EQ(speedOf(decl::kPlayerTemplate.name), 45.0f) << "a stance in a zone steadies near 38";
    EXPECT_EQ(speedOf(decl::kPhantomSmoke.name), 0.0f) << "the smoke rides a blink: unchecked";
    EXPECT_EQ(speedOf(decl::kZoneMarker.name), 0.0f);
}

}  // namespace
}  // namespace hw
