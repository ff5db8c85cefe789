/*
 * Declares to the network layer the same behaviours, scene objects and templates that
 * BuildTestScene() creates, by name and with their RPC tables.
 */
#include "support/TestSchema.h"

#include <stdexcept>

namespace hw::test {

std::shared_ptr<const NetSchema> TestSchema() {
    std::string error;
    auto schema = NetSchema::Builder()
                      .Behaviour("TestMatch", kMatchRpcs)
                      .Behaviour("TestBall", kBallRpcs)
                      .Behaviour("TestCharacter", kCharacterRpcs)
                      .Behaviour("TestMover", {})
                      .SceneObject(kMatchId, "Match", {"TestMatch"}, true)
                      .SceneObject(kBallId, "Ball", {"TestBall", "TestMover"})
                      .Template("Character", {"TestCharacter", "TestMover"}, kCharacterMaxSpeed)
                      .Template("Smoke", {"TestMover"})
                      .Build(&error);
    // Build() reports failure by an empty result and a text; throwing that text means callers
    // never receive a null schema.
    if (!schema) throw std::runtime_error(error);
    return schema;
}

}  // namespace hw::test
